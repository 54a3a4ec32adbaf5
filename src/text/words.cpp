// The word splitter and the cursor that reads its words.
#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

#include "text/word_walk.h"
#include "text/text.h"

namespace pelmory {
namespace {

using text_detail::IsWordSeparator;

// The count is taken from the rewritten bytes, not from the walk: it is the number of zero
// bytes that end a non-zero byte, up to the first two zero bytes in a row. A zero byte inside
// the original text is kept as part of a word, so it can end the count early.
std::int32_t CountWords(std::string_view split) {
    std::size_t count = 0;
    for (std::size_t i = 1; i < split.size(); ++i) {
        if (split[i] != '\0') continue;
        if (split[i - 1] == '\0') break;
        ++count;
    }
    constexpr std::size_t kMost = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::min(count, kMost));
}

}  // namespace

std::int32_t SplitWords(std::string& text) {
    const std::size_t length = text.size();
    text.push_back('\0');
    // The output never runs ahead of the byte being read, so the words can be packed in place.
    std::size_t output = 0;
    bool afterSeparator = true;
    for (std::size_t i = 0; i < length; ++i) {
        const char c = text[i];
        if (!IsWordSeparator(c)) {
            afterSeparator = false;
            text[output++] = c;
        } else if (!afterSeparator) {
            afterSeparator = true;
            text[output++] = '\0';
        }
    }
    std::fill(text.begin() + static_cast<std::ptrdiff_t>(output), text.end(), '\0');
    return CountWords(text);
}

// SplitWords writes every maximal run of bytes other than separators, each followed by one zero
// byte, and counts them; without zero bytes in the text those runs are its words, in order, and
// their number is its count. The runs are found here where they stand; number words are read in
// a copy followed by a zero byte (see word_walk.h), whose words are given back as the same
// bytes of the text itself.
namespace {

template <bool Numbers>
struct WordArray {
    static constexpr bool kReadsNumbers = Numbers;
    std::string_view* words;
    double* numbers;
    const char* walked;  // the start of the text walked
    const char* text;    // the start of the text whose words are given

    std::string_view At(const char* first, const char* last) const {
        return std::string_view(text + (first - walked), static_cast<std::size_t>(last - first));
    }
    void Word(std::int32_t index, const char* first, const char* last) { words[index] = At(first, last); }
    void Number(std::int32_t index, const char* first, const char* last,
                const text_detail::NumberWord& number) {
        words[index] = At(first, last);
        numbers[index] = number.Value();
    }
};

}  // namespace

std::int32_t FirstWords(std::string_view text, std::string_view* words, std::int32_t most,
                        std::uint32_t numberWords, double* numbers) {
    if (numberWords == 0 || numbers == nullptr) {
        WordArray<false> sink{words, numbers, text.data(), text.data()};
        return text_detail::WalkWords<false>(text.data(), text.data() + text.size(), most, 0, sink);
    }
    const text_detail::ZeroEndedText copy(text);
    WordArray<true> sink{words, numbers, copy.begin(), text.data()};
    return text_detail::WalkWords<true>(copy.begin(), copy.end(), most, numberWords, sink);
}

std::string_view WordCursor::Next() {
    if (position_ >= text_.size()) return text_.substr(text_.size());
    const std::size_t zero = text_.find('\0', position_);
    const std::size_t end = zero == std::string_view::npos ? text_.size() : zero;
    const std::string_view word = text_.substr(position_, end - position_);
    position_ = end + 1;
    return word;
}

}  // namespace pelmory

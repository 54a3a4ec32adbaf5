// The word splitter and the cursor that reads its words.
#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

#include "text/text.h"
#include "text/word_walk.h"

namespace pelmory {
namespace {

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

// The words of FirstWords, each stored at its index.
struct StoreWords {
    static constexpr bool kReadsNumbers = false;
    std::string_view* words;
    void Word(std::int32_t index, const char* first, const char* last) {
        words[index] = std::string_view(first, static_cast<std::size_t>(last - first));
    }
};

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

std::int32_t FirstWords(std::string_view text, std::string_view* words, std::int32_t most) {
    StoreWords store{words};
    const char* at = text.data();
    const char* const end = at + text.size();
    for (std::int32_t count = 0; count < most; ++count) {
        const text_detail::WalkStep step = text_detail::WalkWord<false>(at, end, count, false, store);
        if (step == text_detail::WalkStep::Zero) return -1;
        if (step == text_detail::WalkStep::End) return count;
    }
    return most;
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

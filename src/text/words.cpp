// The word splitter and the cursor that reads its words.
#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

#include "text/byte_scan.h"
#include "text/short_number.h"
#include "text/text.h"

namespace pelmory {
namespace {

constexpr bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '(' || c == ')'; }

// What each byte is to a walk over words that does not rewrite the text.
enum class ByteKind : unsigned char { Word, Separator, Zero };

constexpr std::array<ByteKind, 256> KindTable() {
    std::array<ByteKind, 256> table{};
    for (int byte = 0; byte < 256; ++byte) {
        const bool separator = IsSeparator(static_cast<char>(byte));
        table[static_cast<std::size_t>(byte)] = separator ? ByteKind::Separator : ByteKind::Word;
    }
    table[0] = ByteKind::Zero;
    return table;
}

constexpr std::array<ByteKind, 256> kKinds = KindTable();

ByteKind KindOf(char c) { return kKinds[static_cast<unsigned char>(c)]; }

// The first byte at or after at that ends a word: a separator or a zero byte. All of them are
// below 42 (the "*" that some texture names begin with), so eight bytes at a time are searched
// for the first byte below 42, and only that byte is looked up; it can also be a rarer byte of
// a word ("&", "!", a control character), after which the search goes on.
const char* WordEnd(const char* at, const char* end) {
    constexpr std::uint8_t kAboveEnds = 42;
    if constexpr (byte_scan::kLittleEndian) {
        while (end - at >= 8) {
            const std::uint64_t candidates = byte_scan::BytesBelow(byte_scan::LoadBlock(at), kAboveEnds);
            if (candidates == 0) {
                at += 8;
                continue;
            }
            at += byte_scan::FirstFlaggedByte(candidates);
            if (KindOf(*at) != ByteKind::Word) return at;
            ++at;
        }
    }
    while (at != end && KindOf(*at) == ByteKind::Word) ++at;
    return at;
}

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
        if (!IsSeparator(c)) {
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
// their number is its count. The runs are found here where they stand.
//
// A number word in one of the short forms is read while its end is found: those forms never
// take a separator or a zero byte, so they read the same from the word's first byte to the end
// of the text as from the word alone, and where one stops at a separator the word ends. Every
// other number word is read by ParseNumber once its end is known.
std::int32_t FirstWords(std::string_view text, std::string_view* words, std::int32_t most,
                        std::uint32_t numberWords, double* numbers) {
    const char* at = text.data();
    const char* const end = at + text.size();
    std::int32_t count = 0;
    for (std::uint32_t wanted = numberWords; count < most; ++count, wanted >>= 1) {
        while (at != end && KindOf(*at) == ByteKind::Separator) ++at;
        if (at == end) break;
        const char* const first = at;
        const char* number = nullptr;
        if (wanted & 1) {
            number = text_detail::ReadShortNumber(at, end, numbers[count]);
            // A number that runs into more of its word is not the word's whole text.
            const bool wordGoesOn = number != nullptr && number != end &&
                                    KindOf(*number) != ByteKind::Separator;
            if (wordGoesOn) number = nullptr;
        }
        at = number != nullptr ? number : WordEnd(at, end);
        if (at != end && *at == '\0') return -1;
        words[count] = std::string_view(first, static_cast<std::size_t>(at - first));
        if ((wanted & 1) && number == nullptr) numbers[count] = ParseNumber(words[count]);
        if (at != end) ++at;  // the separator that ended the word
    }
    return count;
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

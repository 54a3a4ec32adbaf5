// The one walk over the words of a text in place, part of the text subsystem's interface beside
// text.h: the words of SplitWords (blanks, tabs and parentheses separate them), found where they
// stand, without rewriting the text. FirstWords is this walk; the map's plane line reader walks
// with it too, and has its number words read as it goes, so that it can store them straight into
// their members. A number word that is a plain whole number ([-]digits, the commonest form by
// far) is read while its end is found; every other number word is read by ParseNumber once its
// end is known. Each number is exactly what ParseNumber gives for the word alone.
//
// The plane line reader walks a copy of its line that a zero byte ends (ZeroEndedText). The zero
// byte stops the loops over separators and digits as a zero byte inside the text does, so that
// they need no test of the end (kZeroEnded), and only where a loop stops is the end told apart
// from such a byte. That, the byte table, the block search for the end of a word (WordEnd) and the
// reading of number words on the way are the shortcuts of the walk: together they are most of
// what reading a map costs (bench/run's "instructions, whole run" row; BM_ReadMap_MaxSize), and
// PlaneLineFastPaths.InPlaceWordsAgreeWithTheWordByWordRule and
// FirstWords.FindsTheWordsOfSplitWordsInPlace hold the walk to SplitWords and ParseNumber.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

#include "text/byte_blocks.h"
#include "text/text.h"

namespace pelmory::text_detail {

// What each byte is to the walk. A zero byte splits words in ways only SplitWords knows (it can
// end SplitWords' count early), so the walk stops there.
enum class ByteKind : unsigned char { Word, Separator, Zero };

constexpr std::array<ByteKind, 256> WordByteKinds() {
    std::array<ByteKind, 256> table{};
    for (int byte = 0; byte < 256; ++byte) {
        const bool separator = IsWordSeparator(static_cast<char>(byte));
        table[static_cast<std::size_t>(byte)] = separator ? ByteKind::Separator : ByteKind::Word;
    }
    table[0] = ByteKind::Zero;
    return table;
}

inline constexpr std::array<ByteKind, 256> kWordByteKinds = WordByteKinds();

inline ByteKind KindOf(char c) { return kWordByteKinds[static_cast<unsigned char>(c)]; }

// How WordEnd finds the end of a word: eight bytes at a time, as the walk does, or one byte at a
// time, the plain rule, which BM_WordEnd_MaxMap runs beside it (argument 1 the blocks, 0 the
// bytes) to show what the block scan buys; bench/run's whole-run rows show its share.
enum class WordScan { Blocks, Bytes };

// The first byte at or after at that ends a word: a separator or a zero byte. All of them are
// below 42 (the "*" that some texture names begin with), so eight bytes at a time are searched
// for the first byte below 42, and only that byte is looked up; it can also be a rarer byte of
// a word ("&", "!", a control character), after which the search goes on.
// WordEnd.BlocksAgreeWithTheByteLoopInEveryPlace and FirstWords.FindsTheWordsOfSplitWordsInPlace
// hold the blocks to the byte loop and to SplitWords.
template <WordScan kScan = WordScan::Blocks>
inline const char* WordEnd(const char* at, const char* end) {
    constexpr std::uint8_t kAboveEnds = 42;
    if constexpr (kScan == WordScan::Blocks && byte_scan::kLittleEndian) {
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

// A number word's value: for a plain whole number other than -0 ([-]digits, at most 15 of them)
// that number as an integer, so that a member it fits is stored without a rounding step, and
// for every other number the double. A read sets all three (a member that is set at its
// declaration costs a store on every word).
struct NumberWord {
    bool isWhole;
    std::int64_t whole;
    double value;

    // Exact: a whole number of at most 15 digits is a double.
    double Value() const { return isWhole ? static_cast<double>(whole) : value; }
};

// The digits of a plain whole number at at: one to 15 of them (10^15 - 1 is below 2^53, so the
// number is exact as a double), ended by a separator or a zero byte. Gives the end of the digits
// with their value, or nullptr. The zero byte at the end of the text stops the digits as any
// other byte that is not a digit.
[[gnu::always_inline]] inline const char* ReadPlainDigits(const char* at, std::int64_t& value) {
    constexpr std::size_t kMostPlainDigits = 15;
    const char* const first = at;
    // Unsigned, so that it wraps past 19 digits, which are too many anyway.
    std::uint64_t mantissa = 0;
    for (;; ++at) {
        const unsigned digit = static_cast<unsigned char>(*at) - unsigned{'0'};
        if (digit > 9) break;
        mantissa = mantissa * 10 + digit;
    }
    // One to kMostPlainDigits digits, in one unsigned comparison.
    if (static_cast<std::size_t>(at - first - 1) >= kMostPlainDigits || KindOf(*at) == ByteKind::Word) return nullptr;
    value = static_cast<std::int64_t>(mantissa);
    return at;
}

// A plain whole number at at, in a text followed by a zero byte: [-]digits as ReadPlainDigits
// takes them, other than -0 (whose sign a double keeps). Gives the end of its digits with number
// set, or nullptr for every other word, which the walk leaves to ParseNumber. The two signs have
// a read each, so that neither pays for the other's tests (BM_ReadMap_MaxSize; bench/run's
// whole-run row). PlaneLineFastPaths.InPlaceWordsAgreeWithTheWordByWordRule holds the walk and
// this read to SplitWords and ParseNumber word by word.
[[gnu::always_inline]] inline const char* ReadPlainNumber(const char* at, NumberWord& number) {
    std::int64_t whole = 0;
    if (*at == '-') {
        const char* const end = ReadPlainDigits(at + 1, whole);
        if (end == nullptr || whole == 0) return nullptr;
        number = {true, -whole, 0.0};
        return end;
    }
    const char* const end = ReadPlainDigits(at, whole);
    if (end == nullptr) return nullptr;
    number = {true, whole, 0.0};
    return end;
}

// A copy of a text followed by a zero byte, on the stack when it is short (plane lines are), as
// a heap copy of every line shows in the same rows as the walk; otherwise on the heap.
class ZeroEndedText {
public:
    static constexpr std::size_t kLocalSize = 4096;

    explicit ZeroEndedText(std::string_view text) : size_(text.size()) {
        char* bytes = local_;
        if (text.size() >= kLocalSize) {
            heap_ = std::make_unique_for_overwrite<char[]>(text.size() + 1);
            bytes = heap_.get();
        }
        if (!text.empty()) std::memcpy(bytes, text.data(), text.size());
        bytes[text.size()] = '\0';
        data_ = bytes;
    }
    ZeroEndedText(const ZeroEndedText&) = delete;
    ZeroEndedText& operator=(const ZeroEndedText&) = delete;

    const char* begin() const { return data_; }
    const char* end() const { return data_ + size_; }

private:
    char local_[kLocalSize];
    std::unique_ptr<char[]> heap_;
    const char* data_ = nullptr;
    std::size_t size_ = 0;
};

// The conversions of text.h for a number word; a whole number that the target holds exactly
// is that number, which is what those rules give for it, and every other value goes to them.
[[gnu::always_inline]] inline std::int16_t WordToInt16(const NumberWord& number) {
    if (number.isWhole && number.whole >= -32768 && number.whole <= 32767) {
        return static_cast<std::int16_t>(number.whole);
    }
    return RoundToInt16(number.Value());
}

// The low 32 bits of the 64-bit rounding; a plain whole number is below 2^53 in magnitude.
[[gnu::always_inline]] inline std::uint32_t WordToLow32(const NumberWord& number) {
    if (number.isWhole) return static_cast<std::uint32_t>(static_cast<std::uint64_t>(number.whole));
    return static_cast<std::uint32_t>(RoundToInt64(number.Value()));
}

// Whole numbers up to 2^24 in magnitude are singles: the conversion is exact in any rounding
// direction (-0 is not such a number, so its sign stays).
[[gnu::always_inline]] inline float WordToSingle(const NumberWord& number) {
    constexpr std::int64_t kExactSingle = std::int64_t{1} << 24;
    if (number.isWhole && number.whole >= -kExactSingle && number.whole <= kExactSingle) {
        return static_cast<float>(number.whole);
    }
    return ToSingle(number.Value());
}

// What one step of a walk met: a word, the end of the text, or a zero byte inside it.
enum class WalkStep { Word, End, Zero };

// One word of a walk over [at, end), which a zero byte follows when kZeroEnded is set: the
// separators before it are passed over and the word is given to the sink,
// sink.Number(index, first, last, number, wholeWord) for a number word (with ParseNumber's value
// of the word, and wholeWord set when the number's text is the whole word) and
// sink.Word(index, first, last) for any other; at is left after the separator that ended it.
// Number words are read only in a text that a zero byte follows.
template <bool kZeroEnded, typename Sink>
[[gnu::always_inline]] inline WalkStep WalkWord(const char*& at, const char* const end, std::int32_t index,
                                                bool isNumber, Sink& sink) {
    const auto wordEnd = [end](const char* byte) { return WordEnd(byte, end); };
    while ((kZeroEnded || at != end) && KindOf(*at) == ByteKind::Separator) ++at;
    const char* const first = at;
    if constexpr (Sink::kReadsNumbers) {
        static_assert(kZeroEnded, "number words are read in a text that a zero byte follows");
        if (isNumber) {
            // At the end the zero byte stands, where no number is read.
            NumberWord number;
            const char* const numberEnd = ReadPlainNumber(at, number);
            if (numberEnd != nullptr) {
                if (KindOf(*numberEnd) == ByteKind::Separator) {  // passed over with the number
                    at = numberEnd + 1;
                    sink.Number(index, first, numberEnd, number, true);
                    return WalkStep::Word;
                }
                at = numberEnd;
                if (at != end) return WalkStep::Zero;
                sink.Number(index, first, at, number, true);
                return WalkStep::Word;
            }
            // Every other word: found, then read alone.
            if (at == end) return WalkStep::End;
            at = wordEnd(at);
            if (at != end && *at == '\0') return WalkStep::Zero;
            const std::string_view word(first, static_cast<std::size_t>(at - first));
            bool holdsNumber = false;
            std::size_t used = 0;
            number = {false, 0, ParseNumber(word, holdsNumber, used)};
            sink.Number(index, first, at, number, holdsNumber && used == word.size());
            if (at != end) ++at;
            return WalkStep::Word;
        }
    }
    if (at == end) return WalkStep::End;
    at = wordEnd(at);
    if (at != end && *at == '\0') return WalkStep::Zero;
    sink.Word(index, first, at);
    if (at != end) ++at;
    return WalkStep::Word;
}

// Walks every word of [at, end), which a zero byte follows, as a word that is no number, each
// given to the sink with index 0. False at a zero byte inside the text; the sink has then been
// given the words before it.
template <typename Sink>
bool WalkEveryWord(const char* at, const char* const end, Sink& sink) {
    for (;;) {
        const WalkStep step = WalkWord<true>(at, end, 0, false, sink);
        if (step != WalkStep::Word) return step == WalkStep::End;
    }
}

// A walk over exactly the words Index... of [at, end), which a zero byte follows, with the number
// words kNumberWords known when this is compiled: each word's step is its own code, which stores
// straight into its place.
template <std::uint32_t kNumberWords, typename Sink, std::int32_t... Index>
std::int32_t WalkFixedWords(const char*& at, const char* const end, Sink& sink,
                            std::integer_sequence<std::int32_t, Index...>) {
    std::int32_t count = 0;
    WalkStep step = WalkStep::Word;
    static_cast<void>(
        ((step = WalkWord<true>(at, end, Index, ((kNumberWords >> Index) & 1) != 0, sink),
          step == WalkStep::Word && (++count, true)) &&
         ...));
    return step == WalkStep::Zero ? -1 : count;
}

}  // namespace pelmory::text_detail

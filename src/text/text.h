// Text and number conventions shared by every part of the tool.
//
// This header is the one place where text becomes a number and a number becomes text. Every
// number read from a map or a material file goes through ParseNumber and one of the
// conversions below; every number written goes through one of the *Text operations. The
// results are exact, do not depend on the process locale (the decimal point is always "."),
// and do not depend on the caller's floating-point rounding direction: every input, however
// malformed, has a defined result. Nothing here throws, except that the forms that return or
// append to a std::string, like the standard library's own, report a failed allocation by
// std::bad_alloc.
//
// It also holds the small text helpers the records need: fixed-width text fields, trimming,
// ASCII case changes and the hash of byte strings that the tables build on. Console lines are in
// text/console.h, and running out of memory as a result in text/results.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "text/integer_text.h"

namespace pelmory {

// ---- Fixed-width text fields ---------------------------------------------------------------

// A text member of a record: exactly Width bytes. A stored text keeps its first Width bytes and
// the rest of the field is zero; reading yields the bytes up to the first zero.
template <std::size_t Width>
struct FixedText {
    char bytes[Width] = {};
    bool operator==(const FixedText&) const = default;
};

template <std::size_t Width>
void StoreText(FixedText<Width>& field, std::string_view text) {
    const std::size_t kept = text.size() < Width ? text.size() : Width;
    if (kept > 0) std::memcpy(field.bytes, text.data(), kept);
    std::memset(field.bytes + kept, 0, Width - kept);
}

template <std::size_t Width>
std::string_view ReadText(const FixedText<Width>& field) {
    const void* zero = std::memchr(field.bytes, 0, Width);
    const std::size_t length =
        zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - field.bytes) : Width;
    return std::string_view(field.bytes, length);
}

// ---- Plain text helpers --------------------------------------------------------------------

// Removes leading spaces, and trailing spaces and zero bytes. Tabs and other bytes stay. Inline:
// the reader trims every item and the writers every texture and field they write.
inline std::string_view Trim(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size() && text[begin] == ' ') ++begin;
    std::size_t end = text.size();
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\0')) --end;
    return std::string_view(text.data() + begin, end - begin);
}

// Changes only the ASCII letters; bytes 128 to 255 stay as they are, whatever the locale. The
// forms for one byte are the rule; the forms for a text apply it to every byte.
constexpr char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
void AsciiUpper(std::string& text);
void AsciiLower(std::string& text);

// Whether a and b are the same text, ASCII letter case ignored; and whether text begins with
// start, letter case ignored.
bool SameLetters(std::string_view a, std::string_view b);
bool StartsWithLetters(std::string_view text, std::string_view start);

// The number of single-byte insertions, deletions and replacements that turn a into b, or
// limit + 1 when more than limit are needed (found without finishing the whole count).
std::size_t EditDistance(std::string_view a, std::string_view b, std::size_t limit);

// The slips of a word written for another: its EditDistance, except that two neighbouring bytes
// swapped, with all else equal, are one slip ("--quite" for "--quiet", "LIGTH" for "LIGHT").
std::size_t Slips(std::string_view a, std::string_view b, std::size_t limit);

// The slips a word may be from another to be taken for it: one for a short word, two for one of
// six bytes or more.
inline constexpr std::size_t kMostSlips = 2;
constexpr std::size_t AllowedSlips(std::string_view word) { return word.size() >= 6 ? kMostSlips : 1; }

// A count written as ASCII decimal digits only (no sign, no blanks): true with its value, which
// stays at the largest std::uint32_t when it is larger; false for any other text.
bool ReadCount(std::string_view text, std::uint32_t& value);

// A byte 26 (Ctrl-Z) ends a text file: nothing from it on is read.
inline constexpr char kCtrlZ = 26;

// A hash of a byte string for the tables of the other subsystems, in which every byte and the
// size count, and whose low bits, which pick a table's slot, depend on every bit. A seed (a
// number that stands for the rest of a key) gives another hash of the same bytes.
std::uint64_t HashBytes(std::string_view bytes, std::uint64_t seed = 0);

// ---- Words ---------------------------------------------------------------------------------

// The bytes that separate words: space, tab, "(" and ")".
// In a form without branches, so that a loop over many bytes can test many at once ("(" and ")"
// differ only in their lowest bit).
constexpr bool IsWordSeparator(char c) { return (c == ' ') | (c == '\t') | ((c | 1) == ')'); }

// Splits text into words in place, at the separators. Afterwards the text
// is n + 1 bytes long (n its old length): every word followed by one zero byte, the words in
// order, and the rest zero. Returns the number of words.
std::int32_t SplitWords(std::string& text);

// The first words of a text, as SplitWords and WordCursor give them, found in place without
// rewriting or copying the text: up to most words are stored in words, in order, and their
// number is returned. A zero byte met before the end of the last of those words gives -1
// instead, since a zero byte splits words and can end SplitWords' count early: such a text goes
// through SplitWords.
std::int32_t FirstWords(std::string_view text, std::string_view* words, std::int32_t most);

// Walks the words of a text that SplitWords has rewritten. After the last word, Next keeps
// giving empty words.
class WordCursor {
public:
    explicit WordCursor(std::string_view splitText) : text_(splitText) {}
    std::string_view Next();

private:
    std::string_view text_;
    std::size_t position_ = 0;
};

// ---- Text to number ------------------------------------------------------------------------

// Reads the number at the start of text; whatever follows it is ignored, and text that holds no
// number gives 0. Leading spaces are skipped; "&H", "&O", "&B" (either case) and "&" followed by
// anything else start an integer in radix 16, 8, 2 and 8, accumulated in 64 bits with
// wrap-around and read as signed. Everything else reads as C's strtod does in the POSIX locale,
// with every D or d taken as E or e, correctly rounded to nearest.
double ParseNumber(std::string_view text);
// The same, also telling whether the text began with a number at all (a radix form needs at
// least one digit of its radix); the value is the same either way.
double ParseNumber(std::string_view text, bool& holdsNumber);
// The same, also setting used to the number of characters the number took, the leading spaces
// included (0 when the text holds no number), so a caller can tell a number followed by other
// text ("16g") from a number alone.
double ParseNumber(std::string_view text, bool& holdsNumber, std::size_t& used);

// Round to the nearest integer, ties to even. A result outside the target's range, an infinity
// and NaN all give the most negative value of the target width.
std::int16_t RoundToInt16(double value);
std::int32_t RoundToInt32(double value);
std::int64_t RoundToInt64(double value);

// Rounds to the nearest single-precision value, ties to even; beyond the range gives an
// infinity of the value's sign, NaN stays NaN.
float ToSingle(double value);

// ---- Number to text ------------------------------------------------------------------------
// Each Append* form appends to out; the plain form returns the text; each Write* form writes
// the same text at out, which must have room for kMaxNumberText bytes, and returns its end.

inline constexpr std::size_t kMaxNumberText = 32;

// Decimal digits without leading zeros or plus sign; negative values start with "-". The Write*
// forms are in integer_text.h.
void AppendIntegerText(std::string& out, std::int32_t value);
void AppendUnsignedText(std::string& out, std::uint32_t value);
std::string IntegerText(std::int32_t value);
std::string UnsignedText(std::uint32_t value);

// printf's "%.7g" of the value widened to double, and "%.16g" of a double, in the POSIX
// locale, except that an exponent has at least three digits ("1e+020") and the non-finite
// values are "inf", "-inf" and "nan".
void AppendSingleText(std::string& out, float value);
void AppendDoubleText(std::string& out, double value);
char* WriteSingleText(char* out, float value);
char* WriteDoubleText(char* out, double value);
std::string SingleText(float value);
std::string DoubleText(double value);

// Exactly two decimals with "." and all integer digits. Zero, the non-finite values and every
// value whose decimal logarithm, computed in double precision, is below -2 give "0.00": that is
// every magnitude below 0.01 except the few largest doubles just under it, whose logarithm
// rounds to -2 and which give "0.01". Otherwise the fraction is rounded to hundredths from its
// remainder cut to 13 digits: a remainder of 0.5000000000001 hundredths or more rounds away
// from zero, anything less toward zero, so an exact half and the binary noise just above one
// are dropped (0.125 gives "0.12", 0.135 gives "0.13"). A text that shows zero has no sign.
void AppendFormatFixed2(std::string& out, double value);
std::string FormatFixed2(double value);

// ---- Floating-point environment ------------------------------------------------------------

// Sets rounding to nearest, ties to even, for the life of the object when the caller had
// another direction, and restores the caller's direction afterwards. Code that does
// floating-point arithmetic whose result the map files depend on runs inside one.
class RoundToNearestScope {
public:
    RoundToNearestScope();
    ~RoundToNearestScope();
    RoundToNearestScope(const RoundToNearestScope&) = delete;
    RoundToNearestScope& operator=(const RoundToNearestScope&) = delete;

private:
    int saved_;
};

// Sets the process-wide environment once at start-up: round to nearest, ties to even, and
// every floating-point exception masked.
void SetUpFloatingPoint();

}  // namespace pelmory

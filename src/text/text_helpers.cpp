// Small text helpers for records and the console.
#include <algorithm>
#include <limits>
#include <vector>

#include "text/byte_blocks.h"
#include "text/console.h"
#include "text/text.h"

namespace pelmory {

void AsciiUpper(std::string& text) {
    for (char& c : text) c = AsciiUpper(c);
}

void AsciiLower(std::string& text) {
    for (char& c : text) c = AsciiLower(c);
}

namespace {

// 2^64 divided by the golden ratio: multiplying by it spreads every input bit over the high bits.
constexpr std::uint64_t kHashFactor = 0x9E3779B97F4A7C15u;

// Folds eight bytes into a hash; the shift brings the well-mixed high bits down to the low bits,
// which the tables use to pick a slot.
std::uint64_t MixHash(std::uint64_t hash, std::uint64_t block) {
    hash = (hash ^ block) * kHashFactor;
    return hash ^ (hash >> 29);
}

// The last step: a product's low bits depend only on the low bits of what was multiplied, so the
// high half is folded down first, and every bit then reaches the low bits.
std::uint64_t FinishHash(std::uint64_t hash) { return MixHash(hash ^ (hash >> 32), 0); }

}  // namespace

// Eight bytes at a time: the whole blocks, then the last eight bytes (overlapping the block
// before them), or for fewer than eight bytes the first and last four, or the bytes one by one
// below four; no loop over single bytes for longer strings.
std::uint64_t HashBytes(std::string_view bytes, std::uint64_t seed) {
    const char* const data = bytes.data();
    const std::size_t size = bytes.size();
    std::uint64_t hash = seed * kHashFactor ^ size;
    if (size >= 8) {
        for (std::size_t at = 0; at + 8 < size; at += 8) hash = MixHash(hash, byte_scan::LoadBlock(data + at));
        return FinishHash(MixHash(hash, byte_scan::LoadBlock(data + size - 8)));
    }
    if (size >= 4) {
        return FinishHash(MixHash(hash, byte_scan::LoadShortBlock(data, 4) | byte_scan::LoadShortBlock(data + size - 4, 4) << 32));
    }
    std::uint64_t tail = 0;
    for (std::size_t at = 0; at < size; ++at) tail = tail << 8 | static_cast<unsigned char>(data[at]);
    return FinishHash(MixHash(hash, tail));
}

std::size_t EditDistance(std::string_view a, std::string_view b, std::size_t limit) {
    const std::size_t beyond = limit + 1;
    if ((a.size() > b.size() ? a.size() - b.size() : b.size() - a.size()) > limit) return beyond;
    // One row of the classic table at a time; a row whose smallest entry is past the limit
    // cannot lead back under it.
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        std::size_t smallest = row[0];
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            const std::size_t replaced = diagonal + (a[i - 1] == b[j - 1] ? 0 : 1);
            row[j] = std::min({replaced, above + 1, row[j - 1] + 1});
            diagonal = above;
            smallest = std::min(smallest, row[j]);
        }
        if (smallest > limit) return beyond;
    }
    return std::min(row[b.size()], beyond);
}

bool SameLetters(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return AsciiUpper(x) == AsciiUpper(y); });
}

bool StartsWithLetters(std::string_view text, std::string_view start) {
    return text.size() >= start.size() && SameLetters(text.substr(0, start.size()), start);
}

std::size_t Slips(std::string_view a, std::string_view b, std::size_t limit) {
    const std::size_t first = static_cast<std::size_t>(std::ranges::mismatch(a, b).in1 - a.begin());
    if (a.size() == b.size() && first + 1 < a.size() && a[first] == b[first + 1] &&
        a[first + 1] == b[first] && a.substr(first + 2) == b.substr(first + 2))
        return 1;
    return EditDistance(a, b, limit);
}

bool ReadCount(std::string_view text, std::uint32_t& value) {
    if (text.empty()) return false;
    constexpr std::uint32_t kLargest = std::numeric_limits<std::uint32_t>::max();
    std::uint32_t count = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        const auto digit = static_cast<std::uint32_t>(c - '0');
        count = count > (kLargest - digit) / 10 ? kLargest : count * 10 + digit;
    }
    value = count;
    return true;
}

void PrintLine(std::ostream& console, std::string_view line) {
    // CR LF on every platform: the console lines are part of the tool's fixed output.
    console << line << "\r\n";
}

}  // namespace pelmory

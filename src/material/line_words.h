// The words of a material file's line, as SplitWords gives them, walked in place.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "text/text.h"

namespace pelmory::material_detail {

inline constexpr std::int32_t kWordsAtATime = 16;  // a names line holds about eight

// Calls take(words, count) for every run of up to kWordsAtATime words of text, in order: the
// words SplitWords gives and WordCursor walks. Text without zero bytes is walked in place, a few
// words at a time, each walk going on from the end of the last word found. A zero byte splits
// words in ways only SplitWords knows, so text that holds one goes through it. A take that
// returns bool ends the walk when it returns false.
template <typename Take>
inline void ForEachWords(std::string_view text, Take take) {
    const auto go = [&take](const std::string_view* words, std::size_t count) {
        if constexpr (std::is_same_v<decltype(take(words, count)), bool>) {
            return take(words, count);
        } else {
            take(words, count);
            return true;
        }
    };
    std::string_view words[kWordsAtATime];
    if (text.find('\0') != std::string_view::npos) {
        std::string split(text);
        const std::int32_t count = SplitWords(split);
        WordCursor cursor(split);
        for (std::int32_t done = 0; done < count;) {
            const std::int32_t size = std::min(kWordsAtATime, count - done);
            for (std::int32_t i = 0; i < size; ++i) words[i] = cursor.Next();
            if (!go(static_cast<const std::string_view*>(words), static_cast<std::size_t>(size))) return;
            done += size;
        }
        return;
    }
    for (;;) {
        const std::int32_t count = FirstWords(text, words, kWordsAtATime);
        if (count > 0 && !go(static_cast<const std::string_view*>(words), static_cast<std::size_t>(count))) return;
        if (count < kWordsAtATime) break;
        const std::string_view last = words[count - 1];
        text.remove_prefix(static_cast<std::size_t>(last.data() + last.size() - text.data()));
    }
}

// The same, one word at a time; a take that returns bool ends the walk when it returns false.
template <typename Take>
inline void ForEachWord(std::string_view text, Take take) {
    ForEachWords(text, [&](const std::string_view* words, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            if constexpr (std::is_same_v<decltype(take(words[i])), bool>) {
                if (!take(words[i])) return false;
            } else {
                take(words[i]);
            }
        }
        return true;
    });
}

// 1 for a byte that separates words, else 0.
inline unsigned SeparatorBit(unsigned char byte) { return static_cast<unsigned>(IsWordSeparator(static_cast<char>(byte))); }

// Counts are added up in 32 bits, which the compiler can keep many of at once, over parts of a
// text short enough for them.
inline constexpr std::size_t kCountedPart = std::size_t{1} << 30;

// The words of a text without zero bytes, counted as the bytes that start one: a byte of a word
// after a separator or at the start. A zero byte can split a word further, so where one may
// stand the count is a hint only. Each step looks at two neighbouring bytes and nothing carried
// over, so the compiler can take many steps at once.
inline std::size_t WordStarts(std::string_view text) {
    if (text.empty()) return 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t starts = SeparatorBit(bytes[0]) ^ 1u;
    for (std::size_t from = 1; from < text.size(); from += kCountedPart) {
        const std::size_t to = std::min(text.size(), from + kCountedPart);
        unsigned part = 0;
        for (std::size_t at = from; at < to; ++at) part += SeparatorBit(bytes[at - 1]) & (SeparatorBit(bytes[at]) ^ 1u);
        starts += part;
    }
    return starts;
}

// 1 where the five bytes at bytes are a switch, ":surf" or ":cont", else 0.
inline unsigned SwitchBytesAt(const unsigned char* bytes) {
    const unsigned surf = static_cast<unsigned>((bytes[1] == 's') & (bytes[2] == 'u') & (bytes[3] == 'r') & (bytes[4] == 'f'));
    const unsigned cont = static_cast<unsigned>((bytes[1] == 'c') & (bytes[2] == 'o') & (bytes[3] == 'n') & (bytes[4] == 't'));
    return static_cast<unsigned>(bytes[0] == ':') & (surf | cont);
}

// The words of a text without zero bytes that are a switch, ":surf" or ":cont", counted: the
// switch's bytes with a separator or an end on either side. The steps between the first and the
// last place look at their own bytes and nothing carried over, as in WordStarts.
inline std::size_t SwitchWords(std::string_view text) {
    constexpr std::size_t kSize = 5;
    const std::size_t size = text.size();
    if (size < kSize) return 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t last = size - kSize;
    std::size_t count = SwitchBytesAt(bytes) & (last == 0 ? 1u : SeparatorBit(bytes[kSize]));
    if (last == 0) return count;
    count += SeparatorBit(bytes[last - 1]) & SwitchBytesAt(bytes + last);
    for (std::size_t from = 1; from < last; from += kCountedPart) {
        const std::size_t to = std::min(last, from + kCountedPart);
        unsigned part = 0;
        for (std::size_t at = from; at < to; ++at)
            part += SeparatorBit(bytes[at - 1]) & SwitchBytesAt(bytes + at) & SeparatorBit(bytes[at + kSize]);
        count += part;
    }
    return count;
}

}  // namespace pelmory::material_detail

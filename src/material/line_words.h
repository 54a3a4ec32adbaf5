// The words of a material file's line, as SplitWords gives them, walked in place.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/text.h"

namespace pelmory::material_detail {

inline constexpr std::int32_t kWordsAtATime = 16;  // a names line holds about eight

// Calls take(words, count) for every run of up to kWordsAtATime words of text, in order: the
// words SplitWords gives and WordCursor walks. Text without zero bytes is walked in place, a few
// words at a time, each walk going on from the end of the last word found. A zero byte splits
// words in ways only SplitWords knows, so text that holds one goes through it.
template <typename Take>
inline void ForEachWords(std::string_view text, Take take) {
    std::string_view words[kWordsAtATime];
    if (text.find('\0') != std::string_view::npos) {
        std::string split(text);
        const std::int32_t count = SplitWords(split);
        WordCursor cursor(split);
        for (std::int32_t done = 0; done < count;) {
            const std::int32_t size = std::min(kWordsAtATime, count - done);
            for (std::int32_t i = 0; i < size; ++i) words[i] = cursor.Next();
            take(static_cast<const std::string_view*>(words), static_cast<std::size_t>(size));
            done += size;
        }
        return;
    }
    for (;;) {
        const std::int32_t count = FirstWords(text, words, kWordsAtATime);
        if (count > 0) take(static_cast<const std::string_view*>(words), static_cast<std::size_t>(count));
        if (count < kWordsAtATime) break;
        const std::string_view last = words[count - 1];
        text.remove_prefix(static_cast<std::size_t>(last.data() + last.size() - text.data()));
    }
}

// The same, one word at a time.
template <typename Take>
inline void ForEachWord(std::string_view text, Take take) {
    ForEachWords(text, [&](const std::string_view* words, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) take(words[i]);
    });
}

}  // namespace pelmory::material_detail

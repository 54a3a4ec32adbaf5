// The text of one directive line while its definitions are substituted.
//
// Held plainly, a replacement moves every byte after it, so a line that grows at its start a
// thousand times over moves its whole text a thousand times. Held with a gap (a run of unused
// bytes inside the buffer, kept where the text last changed), a replacement moves only the
// bytes between the gap and the replaced name, and a search moves the gap out of the bytes it
// reads over the shorter way. The expansion replaces and searches near where it last replaced,
// so a line costs in proportion to the bytes it produces. Held to the plain form by
// DefineShortcuts.GapTextAloneGivesThePlainText and ExpansionText.EditsAsAStringDoes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

namespace pelmory::define_detail {

class ExpansionText {
public:
    ExpansionText(std::string&& text, bool gapped) : buffer_(std::move(text)), gapped_(gapped) {
        gapAt_ = backAt_ = buffer_.size();
    }

    std::size_t size() const { return gapAt_ + (buffer_.size() - backAt_); }

    // The bytes [from, to) in one piece (to at most size()).
    std::string_view Bytes(std::size_t from, std::size_t to) {
        if (from < gapAt_ && gapAt_ < to) MoveGap(gapAt_ - from <= to - gapAt_ ? from : to);
        const char* start = buffer_.data() + (from < gapAt_ ? from : backAt_ + (from - gapAt_));
        return {start, to - from};
    }

    // Replaces the `removed` bytes at byte `at` by value, which lies outside this text.
    void Replace(std::size_t at, std::size_t removed, std::string_view value) {
        if (!gapped_) {
            buffer_.replace(at, removed, value);
            gapAt_ = backAt_ = buffer_.size();
            return;
        }
        MoveGap(at + removed);
        gapAt_ = at;
        if (backAt_ - gapAt_ < value.size()) Widen(value.size());
        std::memcpy(buffer_.data() + gapAt_, value.data(), value.size());
        gapAt_ += value.size();
    }

    std::string Take() {
        MoveGap(size());
        buffer_.resize(gapAt_);
        return std::move(buffer_);
    }

private:
    // Puts the gap right before byte `at` of the text.
    void MoveGap(std::size_t at) {
        if (at < gapAt_) {
            const std::size_t moved = gapAt_ - at;
            std::memmove(buffer_.data() + backAt_ - moved, buffer_.data() + at, moved);
            backAt_ -= moved;
        } else if (at > gapAt_) {
            const std::size_t moved = at - gapAt_;
            std::memmove(buffer_.data() + gapAt_, buffer_.data() + backAt_, moved);
            backAt_ += moved;
        }
        gapAt_ = at;
    }

    // Makes the gap at least `bytes` long, growing the buffer by half or more, so that a text
    // grown a few bytes at a time is copied only a few times over.
    void Widen(std::size_t bytes) {
        const std::size_t back = buffer_.size() - backAt_;
        const std::size_t size = std::max(gapAt_ + bytes + back, buffer_.size() * 3 / 2 + 64);
        std::string buffer(size, '\0');
        std::memcpy(buffer.data(), buffer_.data(), gapAt_);
        std::memcpy(buffer.data() + size - back, buffer_.data() + backAt_, back);
        backAt_ = size - back;
        buffer_ = std::move(buffer);
    }

    std::string buffer_;
    bool gapped_;
    std::size_t gapAt_ = 0;   // the text's bytes before the gap are buffer_[0, gapAt_)
    std::size_t backAt_ = 0;  // and those after it buffer_[backAt_, end)
};

}  // namespace pelmory::define_detail

// What reading notes beyond the records: the names kept beside the counts of what it cut, and
// what the file holds where the items do not tell.
#include "map/read_notes.h"

#include <algorithm>

namespace pelmory {

namespace {

// Counts the reader's line ends (LF, CR LF, a lone CR) in bytes that come a piece at a time, so
// that an offset in the file can be told as the file line it stands on.
class LineCounter {
public:
    // Feeds bytes from the file's current offset on, up to limit; false once limit is reached.
    bool Feed(std::string_view bytes, std::size_t limit) {
        for (const char c : bytes) {
            if (offset_ == limit) return false;
            if (c == '\n') {
                if (!afterCarriageReturn_) ++lineEnds_;
                afterCarriageReturn_ = false;
            } else {
                afterCarriageReturn_ = c == '\r';
                if (afterCarriageReturn_) ++lineEnds_;
            }
            ++offset_;
        }
        return offset_ < limit;
    }
    std::uint64_t Line() const { return lineEnds_ + 1; }

private:
    std::size_t offset_ = 0;
    std::uint64_t lineEnds_ = 0;
    bool afterCarriageReturn_ = false;
};

}  // namespace

void KeepCutText(std::vector<CutText>& kept, std::string_view text) {
    const auto same = std::find_if(kept.begin(), kept.end(), [&](const CutText& cut) { return cut.text == text; });
    if (same != kept.end()) {
        ++same->count;
    } else if (kept.size() < kCutTextsKept) {
        kept.push_back({std::string(text), 1});
    }
}

std::uint64_t LineOf(std::string_view bytes, std::size_t offset) {
    LineCounter counter;
    counter.Feed(bytes, offset);
    return counter.Line();
}

namespace {

// Hands the bytes from offset from on to feed, a piece at a time: the text in memory whole, or
// else the file in chunks read one after another. feed returns false when it needs no more.
template <typename Feed>
void ForEachPiece(const ReadableFile& file, const std::string_view* bytes, std::uint64_t from, Feed feed) {
    if (bytes) {
        if (from <= bytes->size()) feed(bytes->substr(static_cast<std::size_t>(from)));
        return;
    }
    char chunk[16 * 1024];
    for (std::uint64_t at = from;;) {
        SystemError error = 0;
        const std::ptrdiff_t count = file.ReadAt(chunk, sizeof chunk, at, error);
        if (count <= 0 || !feed(std::string_view(chunk, static_cast<std::size_t>(count)))) break;
        at += static_cast<std::uint64_t>(count);
    }
}

}  // namespace

std::uint64_t LineOf(const ReadableFile& file, const std::string_view* bytes, std::size_t offset) {
    LineCounter counter;
    ForEachPiece(file, bytes, 0, [&](std::string_view piece) { return counter.Feed(piece, offset); });
    return counter.Line();
}

std::uint64_t UnreadTextAfter(const ReadableFile& file, const std::string_view* bytes, std::size_t ctrlZ) {
    const auto isText = [](char c) { return c != ' ' && c != '\t' && c != '\r' && c != '\n'; };
    std::uint64_t unread = 1;
    bool text = false;
    ForEachPiece(file, bytes, ctrlZ + 1, [&](std::string_view piece) {
        text = text || std::any_of(piece.begin(), piece.end(), isText);
        unread += piece.size();
        return true;
    });
    return text ? unread : 0;
}

bool BeginsWithByteOrderMark(const ReadableFile& file, const std::string_view* bytes) {
    constexpr std::string_view kMark = "\xEF\xBB\xBF";
    if (bytes) return bytes->starts_with(kMark);
    char first[kMark.size()];
    SystemError error = 0;
    return file.ReadUpTo(first, sizeof first, 0, error) == static_cast<std::ptrdiff_t>(sizeof first) &&
           std::string_view(first, sizeof first) == kMark;
}

}  // namespace pelmory

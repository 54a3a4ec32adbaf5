#include "map/item_reader.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace pelmory {

namespace {

constexpr char kCtrlZ = 26;

// The characters that end a run of ordinary item characters: what ends the item (a comma, or
// the closing quote of a quoted item), a line end, Ctrl-Z, and the zero byte, after which the
// item's text is over although its characters are still read.
constexpr std::array<bool, 256> StopTable(char itemEnd) {
    std::array<bool, 256> table{};
    table[static_cast<unsigned char>(itemEnd)] = true;
    table['\r'] = true;
    table['\n'] = true;
    table[static_cast<unsigned char>(kCtrlZ)] = true;
    table[0] = true;
    return table;
}

constexpr std::array<bool, 256> kUnquotedStops = StopTable(',');
constexpr std::array<bool, 256> kQuotedStops = StopTable('"');

}  // namespace

ItemReader::ItemReader(int fileDescriptor)
    : fileDescriptor_(fileDescriptor), chunk_(new char[kChunkSize]) {}

ItemReader::ItemReader(std::string_view bytes)
    : position_(bytes.data()), end_(bytes.data() + bytes.size()) {}

std::string_view ItemReader::Next() {
    itemLength_ = 0;
    textLength_ = 0;
    zeroSeen_ = false;
    split_ = false;
    SkipBlanks();
    const int first = Peek();
    if (first == kEnd) return {};
    if (first == '"') {
        ++position_;
        ReadBody<true>();
    } else {
        ReadBody<false>();
    }
    return std::string_view(item_, zeroSeen_ ? textLength_ : itemLength_);
}

bool ItemReader::AtEnd() { return Peek() == kEnd; }

int ItemReader::Peek() {
    if (position_ == end_ && !Refill()) return kEnd;
    if (*position_ == kCtrlZ) {
        StopAtCtrlZ();
        return kEnd;
    }
    return static_cast<unsigned char>(*position_);
}

bool ItemReader::Refill() {
    if (finished_ || fileDescriptor_ < 0) {
        finished_ = true;
        return false;
    }
    ssize_t count;
    do {
        count = read(fileDescriptor_, chunk_.get(), kChunkSize);
    } while (count < 0 && errno == EINTR);
    if (count <= 0) {
        if (count < 0) readError_ = errno;
        finished_ = true;
        return false;
    }
    position_ = chunk_.get();
    end_ = position_ + count;
    return true;
}

// Nothing at or after a Ctrl-Z is read, so the rest of the buffer and the file are dropped.
void ItemReader::StopAtCtrlZ() {
    finished_ = true;
    position_ = end_;
}

void ItemReader::SkipBlanks() {
    for (;;) {
        if (position_ == end_ && !Refill()) return;
        while (position_ != end_ && (*position_ == ' ' || *position_ == '\t')) ++position_;
        if (position_ != end_) return;
    }
}

// LF, CR LF or a lone CR; the character after a lone CR is not consumed.
void ItemReader::ConsumeLineEnd() {
    const int first = Peek();
    if (first == '\n') {
        ++position_;
    } else if (first == '\r') {
        ++position_;
        if (Peek() == '\n') ++position_;
    }
}

// After a closing quote or a full item: blanks, then at most one comma or line end. Anything
// else stays as the first character of the next item; the result tells whether that happened.
bool ItemReader::FinishAfterItem() {
    SkipBlanks();
    const int next = Peek();
    if (next == ',') {
        ++position_;
    } else if (next == '\r' || next == '\n') {
        ConsumeLineEnd();
    } else if (next != kEnd) {
        return true;
    }
    return false;
}

template <bool Quoted>
void ItemReader::ReadBody() {
    const std::array<bool, 256>& stops = Quoted ? kQuotedStops : kUnquotedStops;
    for (;;) {
        if (position_ == end_ && !Refill()) return;  // the end of the file ends the item
        // Take the run of ordinary characters that fits into the item in one copy.
        const char* run = position_;
        const std::size_t room = kMaxItemLength - itemLength_;
        const std::size_t available = static_cast<std::size_t>(end_ - run);
        const char* limit = run + (available < room ? available : room);
        const char* stop = run;
        while (stop != limit && !stops[static_cast<unsigned char>(*stop)]) ++stop;
        std::memcpy(item_ + itemLength_, run, static_cast<std::size_t>(stop - run));
        itemLength_ += static_cast<std::size_t>(stop - run);
        position_ = stop;
        if (itemLength_ == kMaxItemLength) {
            split_ = FinishAfterItem();
            return;
        }
        if (stop == end_) continue;  // the buffer ran out inside the item
        switch (*stop) {
            case '\0':
                // The text ends here, but the characters up to the item's end are still read
                // and count toward its length.
                if (!zeroSeen_) textLength_ = itemLength_;
                zeroSeen_ = true;
                item_[itemLength_++] = '\0';
                ++position_;
                if (itemLength_ == kMaxItemLength) {
                    split_ = FinishAfterItem();
                    return;
                }
                break;
            case kCtrlZ:
                StopAtCtrlZ();
                return;
            case '\r':
            case '\n':
                ConsumeLineEnd();
                return;
            default:  // the comma of an unquoted item, the closing quote of a quoted one
                ++position_;
                if constexpr (Quoted) FinishAfterItem();
                return;
        }
    }
}

}  // namespace pelmory

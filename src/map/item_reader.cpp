#include "map/item_reader.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "text/byte_blocks.h"
#include "text/text.h"

namespace pelmory {

namespace {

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

// The bytes of eight, from run, that may be stops: every stop but the item's end character is
// a control character, so these are the bytes below 32 and those equal to the end character.
std::uint64_t StopCandidates(const char* run, char itemEnd) {
    constexpr std::uint8_t kControl = 32;
    const std::uint64_t block = byte_scan::LoadBlock(run);
    return byte_scan::BytesBelow(block, kControl) | byte_scan::BytesEqual(block, itemEnd);
}

// The first stop at or after run and before limit, or limit. With blocks, eight bytes at a time
// are searched for the first candidate, and only that byte is looked up; a tab or another control
// character that is part of the item lets the search go on after it. BM_ItemScan_MaxMap shows
// the block scan beside the byte loop, and the whole run's instructions in bench/run show its
// share; ItemReaderFastPaths.BlockScanFindsEveryStopInEveryPlaceOfABlock holds it to the byte loop.
inline const char* FindStop(const char* run, const char* limit, const std::array<bool, 256>& stops,
                            char itemEnd, bool blocks) {
    if (byte_scan::kLittleEndian && blocks) {
        while (limit - run >= 8) {
            const std::uint64_t candidates = StopCandidates(run, itemEnd);
            if (candidates == 0) {
                run += 8;
                continue;
            }
            run += byte_scan::FirstFlaggedByte(candidates);
            if (stops[static_cast<unsigned char>(*run)]) return run;
            ++run;
        }
    }
    while (run != limit && !stops[static_cast<unsigned char>(*run)]) ++run;
    return run;
}

}  // namespace

ItemReader::ItemReader(const ReadableFile& file) : file_(&file), chunk_(new char[kChunkSize]) {
    base_ = position_ = end_ = chunk_.get();
}

ItemReader::ItemReader(std::string_view bytes)
    : base_(bytes.data()), position_(bytes.data()), end_(bytes.data() + bytes.size()) {}

std::string_view ItemReader::Next() {
    split_ = false;
    quoted_ = false;
    zeroSeen_ = false;
    endedAtCtrlZ_ = false;
    SkipBlanks();
    // Taken before a Ctrl-Z here drops the rest of the source.
    itemStart_ = OffsetOf(position_);
    std::string_view inPlace;
    if (TakeUnquotedInPlace(inPlace)) return inPlace;
    return ReadCopied();
}

// Every item the in-place path leaves: a quoted one, one that is cut or reaches past the
// buffer, one that holds a zero byte, and the empty item at the end.
std::string_view ItemReader::ReadCopied() {
    itemLength_ = 0;
    textLength_ = 0;
    itemEnd_ = itemStart_;
    const int first = Peek();
    if (first == kEnd) return {};
    if (first == '"') {
        quoted_ = true;
        ++position_;
        ReadBody<true>();
    } else {
        ReadBody<false>();
    }
    return std::string_view(item_, zeroSeen_ ? textLength_ : itemLength_);
}

// Most items are unquoted and lie whole in the buffer: such an item is given where it stands,
// without a copy, when it ends before the length limit at a comma, a line end or a Ctrl-Z and
// holds no zero byte. Its end is consumed without reading further, so the buffer is not
// refilled before the next call; a CR that is the buffer's last byte needs the next byte to
// tell CR LF from a lone CR, and is left to the copying path like every other case. Copying
// every item costs more (BM_ItemScan_MaxMap);
// ItemReaderFastPaths.InPlaceItemsFromMemoryAgreeWithTheByteRules holds this path to the rules.
inline bool ItemReader::TakeUnquotedInPlace(std::string_view& item) {
    const char* const run = position_;
    if (run != end_ && *run == '"') return false;
    const std::size_t available = static_cast<std::size_t>(end_ - run);
    const char* const limit = run + (available < kMaxItemLength ? available : kMaxItemLength);
    const char* const stop = FindStop(run, limit, kUnquotedStops, ',', blockScan_);
    if (stop == limit || *stop == '\0' || (*stop == '\r' && stop + 1 == end_)) return false;
    itemLength_ = static_cast<std::size_t>(stop - run);
    itemEnd_ = itemStart_ + itemLength_;
    item = std::string_view(run, itemLength_);
    position_ = stop;
    EndItemAtStop<false>();
    return true;
}

// The character at the position ends the item: a Ctrl-Z ends the file, a line end is consumed,
// and so is the comma of an unquoted item or the closing quote of a quoted one, after which
// blanks and one comma or line end go too.
template <bool Quoted>
inline void ItemReader::EndItemAtStop() {
    switch (*position_) {
        case kCtrlZ:
            endedAtCtrlZ_ = itemLength_ > 0;  // an empty item at the end of the file lost nothing
            StopAtCtrlZ(position_);
            return;
        case '\r':
        case '\n':
            ConsumeLineEnd();
            return;
        default:
            ++position_;
            if constexpr (Quoted) {
                itemEnd_ = OffsetOf(position_);
                FinishAfterItem();
            }
            return;
    }
}

int ItemReader::Peek() {
    if (position_ == end_ && !Refill()) return kEnd;
    if (*position_ == kCtrlZ) {
        StopAtCtrlZ(position_);
        return kEnd;
    }
    return static_cast<unsigned char>(*position_);
}

bool ItemReader::Refill() {
    if (finished_ || file_ == nullptr) {
        finished_ = true;
        return false;
    }
    const std::ptrdiff_t count = file_->Read(chunk_.get(), kChunkSize, readError_);
    if (count <= 0) {
        finished_ = true;
        return false;
    }
    baseOffset_ += static_cast<std::size_t>(end_ - base_);
    base_ = position_ = chunk_.get();
    end_ = position_ + count;
    return true;
}

// Nothing at or after a Ctrl-Z is read, so the rest of the buffer and the file are dropped;
// the position stays at the Ctrl-Z, so that the source offsets stay where the text ends.
void ItemReader::StopAtCtrlZ(const char* ctrlZ) {
    finished_ = true;
    stoppedAtCtrlZ_ = true;
    ctrlZOffset_ = OffsetOf(ctrlZ);
    position_ = end_ = ctrlZ;
}

void ItemReader::SkipBlanks() {
    for (;;) {
        if (position_ == end_ && !Refill()) return;
        while (position_ != end_ && (*position_ == ' ' || *position_ == '\t')) ++position_;
        if (position_ != end_) return;
    }
}

// LF, CR LF or a lone CR, at the position; the character after a lone CR is not consumed.
inline void ItemReader::ConsumeLineEnd() {
    if (*position_++ == '\r' && Peek() == '\n') ++position_;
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
    constexpr char kItemEnd = Quoted ? '"' : ',';
    for (;;) {
        if (position_ == end_ && !Refill()) {  // the end of the file ends the item
            itemEnd_ = OffsetOf(position_);
            return;
        }
        // Take the run of ordinary characters that fits into the item in one copy.
        const char* run = position_;
        const std::size_t room = kMaxItemLength - itemLength_;
        const std::size_t available = static_cast<std::size_t>(end_ - run);
        const char* limit = run + (available < room ? available : room);
        const char* const stop = FindStop(run, limit, stops, kItemEnd, blockScan_);
        std::memcpy(item_ + itemLength_, run, static_cast<std::size_t>(stop - run));
        itemLength_ += static_cast<std::size_t>(stop - run);
        position_ = stop;
        itemEnd_ = OffsetOf(stop);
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
                itemEnd_ = OffsetOf(position_);
                if (itemLength_ == kMaxItemLength) {
                    split_ = FinishAfterItem();
                    return;
                }
                break;
            default:
                EndItemAtStop<Quoted>();
                return;
        }
    }
}

}  // namespace pelmory

// The byte layer of the map reader: cuts map text into items.
//
// An item is what the map format calls one unit of text: a quoted text, or an unquoted run up
// to a comma or a line end. The reader knows the three line ends (LF, CR LF and a lone CR),
// Ctrl-Z (byte 26) as the end of the file, the 4096-character limit of an item and the one
// character of look-ahead between items. It knows nothing of braces, comments or records.
//
// A file is read in large chunks through one reusable buffer. An unquoted item that lies whole
// in that buffer is given where it stands; every other item is cut into one reusable item
// buffer. So reading allocates nothing per item and its cost grows linearly with the file.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "platform/files.h"
#include "text/text.h"

namespace pelmory {

class ItemReader {
public:
    static constexpr std::size_t kMaxItemLength = 4096;
    static constexpr std::size_t kChunkSize = 64 * 1024;

    // Reads the open file from its current position; the file must outlive the reader.
    explicit ItemReader(const ReadableFile& file);
    // Reads text held in memory, which must outlive the reader.
    explicit ItemReader(std::string_view bytes);

    // How the end of a run of item characters is found: eight bytes at a time (what the tool
    // does), or one byte at a time, the plain rule, which the benchmark BM_ItemScan_MaxMap sets
    // beside it to show what the block scan buys.
    enum class StopScan { Blocks, Bytes };
    void ScanStopsBy(StopScan scan) { blockScan_ = scan == StopScan::Blocks; }

    ItemReader(const ItemReader&) = delete;
    ItemReader& operator=(const ItemReader&) = delete;

    // Reads one item. The text is not trimmed and ends at the item's first zero byte; it stays
    // valid until the next call of Next or AtEnd. At the end of the file the item is empty.
    std::string_view Next();

    // True when no character is left to read: the end of the file, a Ctrl-Z, or a failed read.
    bool AtEnd() {
        // Called after every item: most of the time a character other than Ctrl-Z is at hand, and
        // that is told without a call (BM_ItemScan_MaxMap).
        // ItemReaderFastPaths.AtEndAgreesWithWhatIsLeftToRead holds it to Peek alone.
        return (position_ == end_ || *position_ == kCtrlZ) && Peek() == kEnd;
    }

    // True when the last item was cut at the length limit with more text right after it, which
    // the next items then hold.
    bool LastItemWasSplit() const { return split_; }

    // True when a zero byte ended the last item's text: what the item took after it is dropped.
    bool LastItemHeldZeroByte() const { return zeroSeen_; }
    // True when a Ctrl-Z ended the last item, and with it the file, after the item took a
    // character.
    bool LastItemEndedAtCtrlZ() const { return endedAtCtrlZ_; }

    // Whether reading stopped at a Ctrl-Z, and the offset of that byte in the source: nothing
    // from there on is read.
    bool StoppedAtCtrlZ() const { return stoppedAtCtrlZ_; }
    std::size_t CtrlZOffset() const { return ctrlZOffset_; }

    // The system's error of a read that failed, 0 when every read succeeded.
    SystemError ReadError() const { return readError_; }

    // Where the last item stands in the source, as byte offsets from its first byte: the
    // item's first character (its opening quote when it is quoted), its text (after that
    // quote), and the end of its characters (after the closing quote; before a comma, a line
    // end or a Ctrl-Z that ended it). The text, up to its first zero byte, is the source's
    // bytes from TextOffset on. The length counts every character the item took toward its
    // limit, the quotes excluded.
    std::size_t LastItemStart() const { return itemStart_; }
    std::size_t LastItemTextOffset() const { return itemStart_ + (quoted_ ? 1 : 0); }
    std::size_t LastItemEnd() const { return itemEnd_; }
    std::size_t LastItemLength() const { return itemLength_; }

private:
    static constexpr int kEnd = -1;

    int Peek();
    bool Refill();
    void StopAtCtrlZ(const char* ctrlZ);
    void SkipBlanks();
    void ConsumeLineEnd();
    bool FinishAfterItem();
    bool TakeUnquotedInPlace(std::string_view& item);
    std::string_view ReadCopied();
    template <bool Quoted>
    void ReadBody();
    template <bool Quoted>
    void EndItemAtStop();

    std::size_t OffsetOf(const char* at) const {
        return baseOffset_ + static_cast<std::size_t>(at - base_);
    }

    const ReadableFile* file_ = nullptr;
    std::unique_ptr<char[]> chunk_;
    const char* base_ = nullptr;  // the byte at baseOffset_ in the source
    std::size_t baseOffset_ = 0;
    const char* position_ = nullptr;
    const char* end_ = nullptr;
    bool finished_ = false;  // nothing more will come from the source
    SystemError readError_ = 0;

    char item_[kMaxItemLength];
    std::size_t itemLength_ = 0;  // characters taken, zero bytes and what follows them included
    std::size_t textLength_ = 0;  // characters before the first zero byte
    bool blockScan_ = true;
    bool zeroSeen_ = false;
    bool split_ = false;
    bool quoted_ = false;
    bool endedAtCtrlZ_ = false;
    bool stoppedAtCtrlZ_ = false;
    std::size_t ctrlZOffset_ = 0;
    std::size_t itemStart_ = 0;
    std::size_t itemEnd_ = 0;
};

}  // namespace pelmory

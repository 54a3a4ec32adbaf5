// Writing a map in its own text: the file's bytes as read, with only the numbers that the run
// changed rewritten. The faces and fields of the store are in file order, and so are the places
// where they stand, so the edits are made in one walk that copies everything between them.

#include "map/item_reader.h"
#include "map/map_writer.h"
#include "map/read_back_check.h"
#include "map/safe_file.h"
#include "text/text.h"
#include "text/results.h"

namespace pelmory {

namespace {


// A float compared by its bits, so that a NaN rotation that stayed NaN counts as unchanged.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

class PreservedText {
public:
    PreservedText(const MapData& map, const MapText& text, std::string& out, PreservedEdits& edits)
        : map_(map), text_(text), bytes_(text.bytes), out_(out), edits_(edits) {}

    std::string Run() {
        std::uint32_t face = 0;
        std::uint32_t field = 0;
        while (face < map_.numPlanes || field < map_.numFields) {
            const bool faceFirst =
                field == map_.numFields ||
                (face < map_.numPlanes && text_.faces[face].lineStart < text_.fields[field].keyStart);
            std::string reason = faceFirst ? EditFace(face++) : EditField(field++);
            if (!reason.empty()) return reason;
        }
        CopyUpTo(bytes_.size());
        return {};
    }

private:
    void CopyUpTo(std::size_t offset) {
        out_.append(bytes_.data() + copied_, offset - copied_);
        copied_ = offset;
    }

    // The source's bytes from..to give way to replacement.
    void Replace(std::size_t from, std::size_t to, std::string_view replacement) {
        CopyUpTo(from);
        out_.append(replacement);
        copied_ = to;
    }

    static void AppendSlotText(std::string& out, const PlaneRecord& plane, int slot) {
        switch (slot) {
            case kXOffsetSlot: AppendIntegerText(out, plane.xOffset); break;
            case kYOffsetSlot: AppendIntegerText(out, plane.yOffset); break;
            case kRotationSlot: AppendSingleText(out, plane.rotation); break;
            case kXScaleSlot: AppendSingleText(out, plane.xScale); break;
            case kYScaleSlot: AppendSingleText(out, plane.yScale); break;
            case kContentsSlot: AppendUnsignedText(out, plane.contents); break;
            case kSurfaceFlagsSlot: AppendUnsignedText(out, plane.surfaceFlags); break;
            default: AppendUnsignedText(out, plane.value); break;
        }
    }

    std::string FaceProblem(const FaceSource& face, std::string_view what) const {
        return "the face at item " + IntegerText(face.item) + " " + std::string(what);
    }

    // Rewrites the face's changed numbers where their words stand; when a changed number has
    // no word, every trailing number the line lacks is appended after its last word.
    std::string EditFace(std::uint32_t index) {
        const FaceSource& face = text_.faces[index];
        const PlaneRecord& plane = map_.planes[index];
        bool changed[kFaceSlots] = {};
        changed[kRotationSlot] = !SameBits(plane.rotation, face.rotation);
        changed[kContentsSlot] = plane.contents != face.contents;
        changed[kSurfaceFlagsSlot] = plane.surfaceFlags != face.surfaceFlags;
        changed[kValueSlot] = plane.value != face.value;
        bool append = false;
        bool any = false;
        for (int slot = 0; slot < kFaceSlots; ++slot) {
            if (!changed[slot]) continue;
            any = true;
            if (slot >= face.slotsPresent) append = true;
        }
        if (!any) return {};
        if (append && !face.hasTexture) return FaceProblem(face, "has no texture to keep its numbers after");

        const std::size_t start = face.lineStart;
        CopyUpTo(start);
        const std::size_t lineOut = out_.size();
        std::size_t at = 0;  // copied from the line so far
        const char* const source = bytes_.data() + start;
        for (int slot = 0; slot < face.slotsPresent; ++slot) {
            if (!changed[slot]) continue;
            out_.append(source + at, face.wordStart[slot] - at);
            AppendSlotText(out_, plane, slot);
            at = face.wordEnd[slot];
        }
        out_.append(source + at, face.lastWordEnd - at);
        if (append) {
            for (int slot = face.slotsPresent; slot < kFaceSlots; ++slot) {
                out_ += ' ';
                AppendSlotText(out_, plane, slot);
            }
        }
        copied_ = start + face.lastWordEnd;
        // The line is one item: grown to the item length limit, it would be cut there and read
        // back as another map, and an item that was cut already is followed by its rest.
        const std::size_t written = out_.size() - lineOut;
        const bool grows = written > face.lastWordEnd;
        if (face.itemWasSplit ||
            (grows && face.itemLength + (written - face.lastWordEnd) >= ItemReader::kMaxItemLength))
            return FaceProblem(face, "would not read back as one line at the item length limit");
        ++edits_.faceLines;
        return {};
    }

    // A value that tidying changed is rewritten within its quotes; a field it cleared is taken
    // out with its key, and with its line when nothing else stands on it. A key or value that
    // was cut on reading is never replaced by something made from the cut text, and an empty
    // value at the end of the text has no place of its own to be written to.
    std::string EditField(std::uint32_t index) {
        const FieldSource& source = text_.fields[index];
        const FieldRecord& field = map_.fields[index];
        if (FieldKeptAsRead(source)) return {};
        if (ReadText(field.key).empty()) {
            RemoveField(source);
            return {};
        }
        const std::string_view read(bytes_.data() + source.valueStart, source.valueEnd - source.valueStart);
        const std::string_view value = ReadText(field.value);
        if (value == read) return {};
        Replace(source.valueStart, source.valueEnd, value);
        ++edits_.fieldValues;
        return {};
    }

    void RemoveField(const FieldSource& source) {
        std::size_t from = source.keyStart;
        std::size_t to = source.fieldEnd;
        std::size_t before = from;
        while (before > copied_ && IsBlank(bytes_[before - 1])) --before;
        std::size_t after = to;
        while (after < bytes_.size() && IsBlank(bytes_[after])) ++after;
        const bool lineStarts = before == 0 || bytes_[before - 1] == '\n' || bytes_[before - 1] == '\r';
        const bool lineEnds = after == bytes_.size() || bytes_[after] == '\n' ||
                              bytes_[after] == '\r' || bytes_[after] == kCtrlZ;
        if (lineStarts && lineEnds) {
            from = before;
            to = after;
            if (to < bytes_.size() && bytes_[to] == '\r') {
                ++to;
                if (to < bytes_.size() && bytes_[to] == '\n') ++to;
            } else if (to < bytes_.size() && bytes_[to] == '\n') {
                ++to;
            }
        }
        Replace(from, to, {});
        ++edits_.fieldsRemoved;
    }

    const MapData& map_;
    const MapText& text_;
    const std::string_view bytes_;
    std::string& out_;
    PreservedEdits& edits_;
    std::size_t copied_ = 0;  // the source's bytes before this are in out
};

}  // namespace

bool FieldKeptAsRead(const FieldSource& source) {
    const std::size_t valueLength = source.valueEnd - source.valueStart;
    return source.keyLength > sizeof(FieldRecord::key) || valueLength > sizeof(FieldRecord::value) ||
           (valueLength == 0 && source.valueAtTextEnd) || source.valueItemWasSplit ||
           source.valueItemLength + sizeof(FieldRecord::value) >= ItemReader::kMaxItemLength;
}

std::string PreparePreservedMap(const MapData& map, const MapText& text, std::string& out,
                                PreservedEdits* edits) {
    std::string refused = CutFaceRefusal(map);
    if (refused.empty()) refused = StrayBracketsRefusal(map);
    if (refused.empty()) refused = TextThatWouldNotReadBack(map, FaceLines::AsRead);
    if (!refused.empty()) return refused;
    // Room for the numbers a run appends to faces that lack them, so that the text is rarely
    // moved to a buffer twice its size (with the old one still held) while it grows.
    out.reserve(out.size() + text.bytes.size() + text.bytes.size() / 8 + 64);
    PreservedEdits counted;
    return PreservedText(map, text, out, edits ? *edits : counted).Run();
}

WriteResult WritePreservedMap(const std::string& fileName, const MapData& map, const MapText& text,
                              WriteMode mode, PreservedEdits* edits) {
    return UnlessOutOfMemory(WriteResult{WriteStatus::OutOfMemory, {}}, [&] {
        std::string out;
        std::string refused = PreparePreservedMap(map, text, out, edits);
        if (!refused.empty()) return WriteResult{WriteStatus::NotWritten, std::move(refused)};
        return WriteFileSafely(fileName, out, mode, SystemFileCalls());
    });
}

}  // namespace pelmory

// The reading loop: items become entities, fields, brushes and planes, and the map's console
// lines are printed.
#include <limits>

#include "map/item_kind.h"
#include "map/item_reader.h"
#include "map/map_reader.h"
#include "map/plane_line.h"
#include "map/read_notes.h"
#include "platform/files.h"
#include "text/console.h"
#include "text/results.h"

namespace pelmory {

namespace {

// Counts that cannot wrap: past 2^31 - 1 items (a file of gigabytes of commas) they stay at the
// largest value instead of overflowing.
void RaiseSaturating(std::int32_t& counter) {
    if (counter < std::numeric_limits<std::int32_t>::max()) ++counter;
}
void LowerSaturating(std::int32_t& counter) {
    if (counter > std::numeric_limits<std::int32_t>::min()) --counter;
}

class MapItemLoop {
public:
    MapItemLoop(ItemReader& items, MapData& map, std::ostream& console, ReadNotes* notes, MapText* text)
        : items_(items), map_(map), console_(console), notes_(notes), text_(text) {}

    ReadResult Run() {
        do {
            RaiseSaturating(itemNumber_);
            untrimmed_ = items_.Next();
            const std::string_view item = Trim(untrimmed_);
            if (notes_ && items_.LastItemWasSplit()) notes_->itemSplit.Add(itemNumber_);
            ReadResult result = ReadResult::Ok;
            switch (KindOfItem(item)) {
                case ItemKind::Empty:
                    continue;
                case ItemKind::Comment:
                    ++map_.comments;
                    if (IsLayoutComment(item)) ++map_.layoutComments;
                    continue;
                case ItemKind::OpenBrace:
                    if (item.size() > 1) ++map_.comments;
                    result = OpenBracket();
                    break;
                case ItemKind::CloseBrace:
                    if (item.size() > 1) ++map_.comments;
                    LowerSaturating(depth_);
                    break;
                case ItemKind::Data:
                    if (notes_ && item.size() > 1 && (item[0] == '{' || item[0] == '}')) NoteBraceWithText(item);
                    result = Data(item);
                    break;
            }
            if (result != ReadResult::Ok) {
                stopOffset_ = items_.LastItemStart();
                return result;
            }
        } while (!items_.AtEnd());
        return ReadResult::Ok;
    }

    // Where the item that stopped reading, and the first brace with text, stand in the source.
    std::size_t StopOffset() const { return stopOffset_; }
    std::size_t BraceWithTextOffset() const { return braceOffset_; }

private:
    void NoteBraceWithText(std::string_view item) {
        if (notes_->braceWithText.count == 0) {
            braceOffset_ = items_.LastItemStart();
            notes_->firstBraceWithText.assign(item);
        }
        notes_->braceWithText.Add(itemNumber_);
    }

    ReadResult OpenBracket() {
        RaiseSaturating(depth_);
        if (depth_ == 1) return OpenEntity();
        if (depth_ == 2) return OpenBrush();
        PrintLine(console_, "Open bracket out of scope, something went wrong!");
        return ReadResult::StructureError;
    }

    ReadResult Data(std::string_view item) {
        if (depth_ == 1) return AddField(item);
        if (depth_ == 2) return AddPlane(item);
        std::string line = "LINE ";
        AppendIntegerText(line, itemNumber_);
        line += ": Out of scope (";
        AppendIntegerText(line, depth_);
        line += "), something went wrong!";
        PrintLine(console_, line);
        return ReadResult::StructureError;
    }

    ReadResult OpenEntity() {
        if (map_.numEntities == map_.maxEntities) return Exhausted("Entity", map_.numEntities);
        EntityRecord& entity = map_.entities[map_.numEntities++];
        entity.firstField = static_cast<std::uint16_t>(map_.numFields);
        entity.firstBrush = static_cast<std::uint16_t>(map_.numBrushes);
        currentEntity_ = &entity;
        return ReadResult::Ok;
    }

    ReadResult OpenBrush() {
        if (map_.numBrushes == map_.maxBrushes) return Exhausted("Brush", map_.numBrushes);
        BrushRecord& brush = map_.brushes[map_.numBrushes++];
        ++currentEntity_->brushCount;
        brush.firstPlane = static_cast<std::uint16_t>(map_.numPlanes);
        map_.brushOffsets.push_back(items_.LastItemStart());
        currentBrush_ = &brush;
        return ReadResult::Ok;
    }

    // The key is the trimmed item; the value is the next item exactly as read, whatever it
    // holds, even a brace or a comment.
    ReadResult AddField(std::string_view key) {
        if (map_.numFields == map_.maxFields) return Exhausted("Field", map_.numFields);
        FieldRecord& field = map_.fields[map_.numFields];
        StoreText(field.key, key);
        // The key's bytes are only valid until the next item is read.
        const std::string keyText = notes_ ? std::string(key) : std::string();
        const std::size_t keyStart = items_.LastItemStart();
        const std::string_view value = items_.Next();
        StoreText(field.value, value);
        if (text_) {
            FieldSource& source = text_->fields[map_.numFields];
            source.keyStart = keyStart;
            source.valueStart = items_.LastItemTextOffset();
            source.valueEnd = source.valueStart + value.size();
            source.fieldEnd = items_.LastItemEnd();
            source.keyLength = key.size();
            source.valueItemLength = items_.LastItemLength();
            source.valueItemWasSplit = items_.LastItemWasSplit();
            source.valueAtTextEnd = items_.AtEnd();
        }
        if (notes_) {
            if (keyText.size() > sizeof(field.key)) {
                notes_->keyCut.Add(itemNumber_);
                KeepCutText(notes_->cutKeys, keyText);
            }
            if (value.size() > sizeof(field.value)) {
                notes_->valueCut.Add(itemNumber_);
                KeepCutText(notes_->cutValues, keyText);
            }
            if (items_.LastItemWasSplit()) notes_->itemSplit.Add(itemNumber_);
        }
        ++map_.numFields;
        ++currentEntity_->fieldCount;
        return ReadResult::Ok;
    }

    ReadResult AddPlane(std::string_view line) {
        if (map_.numPlanes == map_.maxPlanes) return Exhausted("Plane", map_.numPlanes);
        PlaneRecord& plane = map_.planes[map_.numPlanes];
        FaceSource* face = text_ ? &text_->faces[map_.numPlanes] : nullptr;
        ++map_.numPlanes;
        ++currentBrush_->planeCount;
        if (face) {
            // The trimmed line lies inside the item's text, which stands whole in the source.
            face->lineStart = items_.LastItemTextOffset() +
                              static_cast<std::size_t>(line.data() - untrimmed_.data());
            face->itemLength = static_cast<std::uint16_t>(items_.LastItemLength());
            face->itemWasSplit = items_.LastItemWasSplit();
            face->item = itemNumber_;
        }
        // Kept text needs only the numbers a run may change; the rest is written as it stands.
        const PlaneLineShape shape = ReadPlaneLine(line, plane, notes_, itemNumber_, face,
                                                   face ? PlaneNumbers::Changeable : PlaneNumbers::All);
        if ((items_.LastItemHeldZeroByte() || items_.LastItemEndedAtCtrlZ()) && map_.cutFaces++ == 0) {
            map_.firstCutFaceItem = itemNumber_;
            map_.firstCutFaceAtCtrlZ = !items_.LastItemHeldZeroByte();
        }
        if (shape.textureAxes && map_.textureAxesFaces++ == 0) map_.firstTextureAxesItem = itemNumber_;
        if (shape.strayBrackets && map_.strayBracketFaces++ == 0) map_.firstStrayBracketItem = itemNumber_;
        if (!shape.trailingNumbers) map_.facesWithoutNumbers.push_back(map_.numPlanes - 1);
        return ReadResult::Ok;
    }

    ReadResult Exhausted(std::string_view kind, std::uint32_t counter) {
        std::string line(kind);
        line += " stack exhausted at ";
        AppendUnsignedText(line, counter);
        line += ", line ";
        AppendIntegerText(line, itemNumber_);
        PrintLine(console_, line);
        return ReadResult::CapacityReached;
    }

    ItemReader& items_;
    MapData& map_;
    std::ostream& console_;
    ReadNotes* notes_;
    MapText* text_;
    std::string_view untrimmed_;  // the last item of the loop as read
    std::size_t stopOffset_ = 0;
    std::size_t braceOffset_ = 0;
    std::int32_t depth_ = 0;  // below 0 after surplus closing braces
    std::int32_t itemNumber_ = 0;
    // Set whenever the depth allows data: depth 1 is only reached through an opened entity,
    // depth 2 only through an opened brush.
    EntityRecord* currentEntity_ = nullptr;
    BrushRecord* currentBrush_ = nullptr;
};

void PrintStatistic(std::ostream& console, std::string_view label, std::uint32_t counter,
                    std::uint32_t capacity) {
    std::string line(label);
    AppendUnsignedText(line, counter);
    line += '/';
    AppendUnsignedText(line, capacity);
    PrintLine(console, line);
}

void PrintCannotRead(std::ostream& console, ReadNotes* notes, const std::string& fileName, std::string_view reason) {
    PrintLine(console, "Cannot read " + fileName + ": " + std::string(reason));
    if (notes) notes->unreadable = reason;
}

// The whole file, for a map that is written back in its own text, in the text's buffer: grown
// (never zero-filled) when the file is larger than any map before it. Running out of memory is
// left to ReadMap, which ends the run; the buffer then stays as it was.
SystemError ReadWholeFile(const ReadableFile& file, MapText& text) {
    text.bytes = {};
    const SystemError error = file.ReadWhole(text.buffer);
    if (error == 0) text.bytes = text.buffer.Bytes();
    return error;
}

// What a warning needs beyond the items: item numbers count items, not lines, so the file lines
// of the places it points to, and what the file holds where reading does not look.
void NoteFile(ReadNotes& notes, ReadResult result, const MapItemLoop& loop, const ItemReader& items,
              const ReadableFile& file, const std::string_view* bytes) {
    if (result != ReadResult::Ok) notes.stopLine = LineOf(file, bytes, loop.StopOffset());
    if (notes.braceWithText.count > 0)
        notes.braceWithTextLine = LineOf(file, bytes, loop.BraceWithTextOffset());
    if (items.StoppedAtCtrlZ()) {
        notes.unreadBytes = UnreadTextAfter(file, bytes, items.CtrlZOffset());
        if (notes.unreadBytes > 0) notes.ctrlZLine = LineOf(file, bytes, items.CtrlZOffset());
    }
    notes.byteOrderMark = BeginsWithByteOrderMark(file, bytes);
}

ReadResult ReadWholeMap(const std::string& fileName, MapData& map, std::ostream& console, ReadNotes* notes,
                        MapText* text) {
    PrintLine(console, "---- " + fileName + " ----");
    if (!IsPresent(fileName)) return ReadResult::NotPresent;

    const ReadableFile file(fileName);
    if (!file.IsOpen()) {
        PrintCannotRead(console, notes, fileName, file.Failure());
        return ReadResult::Unreadable;
    }

    ReadResult result;
    if (text) {
        const SystemError error = ReadWholeFile(file, *text);
        if (error != 0) {
            PrintCannotRead(console, notes, fileName, SystemErrorText(error));
            return ReadResult::Unreadable;
        }
        ItemReader items(text->bytes);
        MapItemLoop loop(items, map, console, notes, text);
        result = loop.Run();
        if (notes) NoteFile(*notes, result, loop, items, file, &text->bytes);
    } else {
        ItemReader items(file);
        MapItemLoop loop(items, map, console, notes, nullptr);
        result = loop.Run();
        // A failed read is never taken for the end of a shorter map.
        if (items.ReadError() != 0) {
            PrintCannotRead(console, notes, fileName, SystemErrorText(items.ReadError()));
            return ReadResult::Unreadable;
        }
        if (notes) NoteFile(*notes, result, loop, items, file, nullptr);
    }

    PrintStatistic(console, "numEntities ", map.numEntities, map.maxEntities);
    PrintStatistic(console, "  numFields ", map.numFields, map.maxFields);
    PrintStatistic(console, " numBrushes ", map.numBrushes, map.maxBrushes);
    PrintStatistic(console, "  numPlanes ", map.numPlanes, map.maxPlanes);
    return result;
}

}  // namespace

ReadResult ReadMap(const std::string& fileName, MapData& map, std::ostream& console, ReadNotes* notes,
                   MapText* text) {
    return UnlessOutOfMemory(ReadResult::OutOfMemory,
                             [&] { return ReadWholeMap(fileName, map, console, notes, text); });
}

std::uint64_t FileLineAt(const std::string& fileName, const MapText* text, std::size_t offset) {
    if (text) return LineOf(text->bytes, offset);
    const ReadableFile file(fileName);
    return file.IsOpen() ? LineOf(file, nullptr, offset) : 0;
}

}  // namespace pelmory

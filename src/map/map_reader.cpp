// The reading loop: items become entities, fields, brushes and planes, and the map's console
// lines are printed.
#include <cstring>
#include <limits>

#include "map/item_reader.h"
#include "map/map.h"
#include "map/plane_line.h"
#include "platform/files.h"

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
    MapItemLoop(ItemReader& items, MapData& map, std::ostream& console, ReadNotes* notes)
        : items_(items), map_(map), console_(console), notes_(notes) {}

    ReadResult Run() {
        do {
            RaiseSaturating(itemNumber_);
            const std::string_view item = Trim(items_.Next());
            if (notes_ && items_.LastItemWasSplit()) notes_->itemSplit.Add(itemNumber_);
            if (item.empty() || item.starts_with("//")) continue;
            ReadResult result = ReadResult::Ok;
            if (item == "{") {
                result = OpenBracket();
            } else if (item == "}") {
                LowerSaturating(depth_);
            } else {
                result = Data(item);
            }
            if (result != ReadResult::Ok) return result;
        } while (!items_.AtEnd());
        return ReadResult::Ok;
    }

private:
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
        currentBrush_ = &brush;
        return ReadResult::Ok;
    }

    // The key is the trimmed item; the value is the next item exactly as read, whatever it
    // holds, even a brace or a comment.
    ReadResult AddField(std::string_view key) {
        if (map_.numFields == map_.maxFields) return Exhausted("Field", map_.numFields);
        FieldRecord& field = map_.fields[map_.numFields];
        StoreText(field.key, key);
        const std::string_view value = items_.Next();
        StoreText(field.value, value);
        if (notes_) {
            if (key.size() > sizeof(field.key)) notes_->keyCut.Add(itemNumber_);
            if (value.size() > sizeof(field.value)) notes_->valueCut.Add(itemNumber_);
            if (items_.LastItemWasSplit()) notes_->itemSplit.Add(itemNumber_);
        }
        ++map_.numFields;
        ++currentEntity_->fieldCount;
        return ReadResult::Ok;
    }

    ReadResult AddPlane(std::string_view line) {
        if (map_.numPlanes == map_.maxPlanes) return Exhausted("Plane", map_.numPlanes);
        PlaneRecord& plane = map_.planes[map_.numPlanes++];
        ++currentBrush_->planeCount;
        ReadPlaneLine(line, plane, notes_, itemNumber_);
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

void PrintCannotRead(std::ostream& console, const std::string& fileName, std::string_view reason) {
    PrintLine(console, "Cannot read " + fileName + ": " + std::string(reason));
}

}  // namespace

ReadResult ReadMap(const std::string& fileName, MapData& map, std::ostream& console, ReadNotes* notes) {
    PrintLine(console, "---- " + fileName + " ----");
    if (!IsPresent(fileName)) return ReadResult::NotPresent;

    const ReadableFile file(fileName);
    if (!file.IsOpen()) {
        PrintCannotRead(console, fileName, file.Failure());
        return ReadResult::Unreadable;
    }

    ItemReader items(file);
    const ReadResult result = MapItemLoop(items, map, console, notes).Run();
    // A failed read is never taken for the end of a shorter map.
    if (items.ReadError() != 0) {
        PrintCannotRead(console, fileName, SystemErrorText(items.ReadError()));
        return ReadResult::Unreadable;
    }

    PrintStatistic(console, "numEntities ", map.numEntities, map.maxEntities);
    PrintStatistic(console, "  numFields ", map.numFields, map.maxFields);
    PrintStatistic(console, " numBrushes ", map.numBrushes, map.maxBrushes);
    PrintStatistic(console, "  numPlanes ", map.numPlanes, map.maxPlanes);
    return result;
}

}  // namespace pelmory

#include "map/plane_line.h"

#include <cmath>

#include "map/rotation.h"

namespace pelmory {

namespace {

constexpr std::int32_t kPlaneWords = 18;

std::int16_t Int16Word(std::string_view word) { return RoundToInt16(ParseNumber(word)); }

float SingleWord(std::string_view word) { return ToSingle(ParseNumber(word)); }

// Flags are read through 64 bits and keep their low 32, so -1 stores all ones.
std::uint32_t FlagsWord(std::string_view word) {
    return static_cast<std::uint32_t>(RoundToInt64(ParseNumber(word)));
}

// Only A to Z change: bytes 128 to 255 stay as they are, whatever the locale.
void StoreLowerCase(FixedText<80>& texture, std::string_view word) {
    StoreText(texture, word);
    const std::size_t width = sizeof texture.bytes;
    const std::size_t stored = word.size() < width ? word.size() : width;
    for (std::size_t i = 0; i < stored; ++i) {
        char& byte = texture.bytes[i];
        if (byte >= 'A' && byte <= 'Z') byte = static_cast<char>(byte - 'A' + 'a');
    }
}

void StoreWord(std::int32_t index, std::string_view word, PlaneRecord& plane) {
    if (index < 9) {
        Point16& point = plane.points[index / 3];
        std::int16_t& coordinate = index % 3 == 0 ? point.x : index % 3 == 1 ? point.y : point.z;
        coordinate = Int16Word(word);
        return;
    }
    switch (index) {
        case 9: StoreLowerCase(plane.texture, word); break;
        case 10: plane.xOffset = Int16Word(word); break;
        case 11: plane.yOffset = Int16Word(word); break;
        case 12: plane.rotation = RotationAtLeastZero(SingleWord(word)); break;
        case 13: plane.xScale = SingleWord(word); break;
        case 14: plane.yScale = SingleWord(word); break;
        case 15: plane.contents = FlagsWord(word); break;
        case 16: plane.surfaceFlags = FlagsWord(word); break;
        case 17: plane.value = FlagsWord(word); break;
        default: break;
    }
}

// The words of an annotated read are read a second time to find what they lost; a read without
// notes does none of this.
void NoteWord(std::int32_t index, std::string_view word, ReadNotes& notes, std::int32_t item) {
    if (index == 9) {
        if (word.size() > sizeof(PlaneRecord::texture)) notes.textureCut.Add(item);
        return;
    }
    bool holdsNumber = false;
    const double number = ParseNumber(word, holdsNumber);
    if (!holdsNumber) {
        notes.noNumber.Add(item);
        return;
    }
    const bool wholeNumberMember = index < 9 || index == 10 || index == 11;
    const bool singleMember = index >= 12 && index <= 14;
    bool inRange = true;
    if (wholeNumberMember) {
        inRange = number >= -32768.5 && number < 32767.5;  // what rounds into 16 bits
    } else if (singleMember) {
        inRange = !std::isfinite(number) || std::isfinite(ToSingle(number));
    } else {
        inRange = number >= -2147483648.5 && number < 4294967295.5;  // what 32 bits hold
    }
    if (!inRange) {
        notes.outOfRange.Add(item);
    } else if (wholeNumberMember && number != std::floor(number)) {
        notes.rounded.Add(item);
    }
}

}  // namespace

void ReadPlaneLine(std::string& line, PlaneRecord& plane, ReadNotes* notes, std::int32_t item) {
    const std::int32_t wordCount = SplitWords(line);
    WordCursor words(line);
    const std::int32_t used = wordCount < kPlaneWords ? wordCount : kPlaneWords;
    for (std::int32_t index = 0; index < used; ++index) {
        const std::string_view word = words.Next();
        StoreWord(index, word, plane);
        if (notes) NoteWord(index, word, *notes, item);
    }
}

}  // namespace pelmory

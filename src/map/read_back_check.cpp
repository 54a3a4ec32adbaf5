// The written layout puts keys and values between double quotes and plane lines unquoted, and
// the reader trims keys and knows braces and comments. A few stored texts, which only odd input
// can produce, would therefore read back as a different map: a key that reads as a brace or a
// comment, a key or value holding a double quote, a texture holding a comma (which ends an
// unquoted item), and a face line written from its record without a texture, whose first number
// would then read back as the texture and every later one a place early. Such a map is not
// written at all, so that a replaced map is never one that no longer reads.
#include "map/read_back_check.h"

#include "map/item_kind.h"

namespace pelmory {

namespace {

std::string Problem(std::string_view what, std::string_view text) {
    std::string reason = "the ";
    reason.append(what);
    reason += " \"";
    reason.append(text);
    reason += "\" would not read back as written";
    return reason;
}

bool KeyReadsBackAsKey(std::string_view key) {
    return KindOfItem(Trim(key)) == ItemKind::Data && key.find('"') == std::string_view::npos;
}

}  // namespace

std::string CutFaceRefusal(const MapData& map) {
    // The words after the cut were never read, so neither the records nor the kept text know
    // what the line held there; edited, a kept line would get its numbers before the cut and
    // keep its own after it.
    if (map.cutFaces == 0) return {};
    return "the face at item " + IntegerText(map.firstCutFaceItem) +
           (map.firstCutFaceAtCtrlZ ? " is cut short by a Ctrl-Z, which ends the file: the rest of its line is not read"
                                    : " is cut short by a zero byte: the rest of its line is not read");
}

std::string StrayBracketsRefusal(const MapData& map) {
    if (map.strayBracketFaces == 0) return {};
    return "the face at item " + IntegerText(map.firstStrayBracketItem) +
           " holds brackets that are not texture axes of the form [ x y z offset ]";
}

std::string TextureAxesRefusal(const MapData& map) {
    // The layout has no place for texture axes: written, such a face would lose them and take
    // its flags from the wrong words.
    if (map.textureAxesFaces == 0) return {};
    return "the face at item " + IntegerText(map.firstTextureAxesItem) +
           " holds texture axes, which this layout cannot keep (--preserve keeps them)";
}

std::string TextThatWouldNotReadBack(const MapData& map, FaceLines faces) {
    for (std::uint32_t index = 0; index < map.numFields; ++index) {
        const std::string_view key = ReadText(map.fields[index].key);
        const std::string_view value = ReadText(map.fields[index].value);
        // Fields with a blank key or value are left out of the written map anyway.
        if (Trim(key).empty() || Trim(value).empty()) continue;
        if (!KeyReadsBackAsKey(key)) return Problem("key", key);
        if (value.find('"') != std::string_view::npos) return Problem("value", value);
    }
    for (std::uint32_t index = 0; index < map.numPlanes; ++index) {
        const std::string_view texture = ReadText(map.planes[index].texture);
        if (texture.find(',') != std::string_view::npos) return Problem("texture", texture);
        // Blank when trimmed: the reader stores no blank, but a store may hold one.
        if (faces == FaceLines::FromRecords && texture.find_first_not_of(' ') == std::string_view::npos)
            return Problem("texture", texture);
    }
    return {};
}

}  // namespace pelmory

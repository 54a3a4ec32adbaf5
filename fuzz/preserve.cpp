// Fuzzes writing a map in its own text. Any bytes are read as a map, once as the fixed layout
// reads them and once keeping the text; the two stores must agree on every field and, for every
// face without texture axes, on what the kept read reads (texture, rotation, contents, surface
// flags, value), the other members of a kept face staying zero. A map that reads without error then gets changes as a run would make
// them (tidying, and flags set on some faces, chosen by the input's last byte), and its own text
// with those changes written must:
//   - be the input itself, byte for byte, when nothing changed;
//   - read back, keeping the text again, into the run's final records: the same textures,
//     flags and values, rotations as their written text reads, fields as changed
//     (minus the ones tidying cleared, and keeping the text of the ones that are kept as read);
//   - keep every face line's words that the run did not change.
// A byte 1 in the input stands for a pair of texture axes, so that mutations build faces with
// them easily.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "map/map.h"
#include "map_checks.h"
#include "support.h"
#include "tidy/tidy.h"

using namespace pelmory;
using namespace pelmory::fuzz;

namespace {

constexpr std::string_view kAxes = " [ 0 1 0 8 ] [ 0 0 -1 -4.5 ] ";

std::string Expanded(std::string_view input) {
    std::string text;
    text.reserve(input.size());
    for (const char c : input) {
        if (c == '\x01') {
            text.append(kAxes);
        } else {
            text += c;
        }
    }
    return text;
}

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The words of a text as SplitWords gives them.
std::vector<std::string> Words(std::string_view text) {
    std::string split(text);
    const std::int32_t count = SplitWords(split);
    WordCursor cursor(split);
    std::vector<std::string> words;
    for (std::int32_t i = 0; i < count; ++i) words.emplace_back(cursor.Next());
    return words;
}

// What the run changes: with tidy, every rotation and the tidied keys; and the flags of every
// face whose texture's first byte, xor the selector, is odd.
void Change(MapData& map, std::uint8_t selector) {
    if (selector & 0x80) TidyMap(map);
    if ((selector & 0x7F) == 0) return;
    for (std::uint32_t i = 0; i < map.numPlanes; ++i) {
        PlaneRecord& plane = map.planes[i];
        const unsigned char first = static_cast<unsigned char>(plane.texture.bytes[0]);
        // No rule matches a face without a texture.
        if (first == 0 || ((first ^ selector) & 1) == 0) continue;
        plane.contents |= selector & 0x0F;
        plane.surfaceFlags ^= selector & 0x30;
    }
}

// The rotation as its written text reads back.
float WrittenRotation(float rotation) {
    return static_cast<float>(ParseNumber(SingleText(rotation)));
}

void RequireFacesKept(const MapData& changed, const MapText& text, const MapData& back,
                      const MapText& backText) {
    for (std::uint32_t i = 0; i < changed.numPlanes; ++i) {
        const PlaneRecord& want = changed.planes[i];
        const PlaneRecord& got = back.planes[i];
        const FaceSource& face = text.faces[i];
        Require(want.texture == got.texture, "a face's texture changed");
        Require(want.contents == got.contents && want.surfaceFlags == got.surfaceFlags &&
                    want.value == got.value,
                "a face's flags did not read back as the run left them");
        const bool rotationChanged = !SameBits(want.rotation, face.rotation);
        const float expected = rotationChanged ? WrittenRotation(want.rotation) : want.rotation;
        Require(SameBits(expected, got.rotation) || (std::isnan(expected) && std::isnan(got.rotation)),
                "a face's rotation did not read back");
        // The words of the line that the run did not change are the same words.
        const std::string_view before(text.bytes.data() + face.lineStart, face.lastWordEnd);
        const FaceSource& after = backText.faces[i];
        const std::string_view now(backText.bytes.data() + after.lineStart, after.lastWordEnd);
        const bool numbersChanged = want.contents != face.contents ||
                                    want.surfaceFlags != face.surfaceFlags || want.value != face.value;
        if (!rotationChanged && !numbersChanged) {
            Require(before == now, "an unchanged face line changed");
            continue;
        }
        const std::vector<std::string> old = Words(before);
        const std::vector<std::string> fresh = Words(now);
        Require(fresh.size() >= old.size(), "a changed face line lost words");
        const std::size_t first = face.textureAxes ? 22 : 12;
        for (std::size_t w = 0; w < old.size(); ++w) {
            const bool changeable = w == first || (w >= first + 3 && w < first + 6);
            if (!changeable) Require(old[w] == fresh[w], "a face word the run did not change changed");
        }
    }
}

void RequireFieldsKept(const MapData& read, const MapData& changed, const MapText& text,
                       const MapData& back) {
    std::uint32_t next = 0;
    for (std::uint32_t i = 0; i < changed.numFields; ++i) {
        const FieldRecord& field = changed.fields[i];
        const bool cut = FieldKeptAsRead(text.fields[i]);
        if (!cut && ReadText(field.key).empty()) continue;  // cleared by tidying: taken out
        Require(next < back.numFields, "a field was lost");
        const FieldRecord& want = cut ? read.fields[i] : field;
        Require(back.fields[next] == want,
                "the field " + std::to_string(i) + " did not read back as the run left it: \"" +
                    std::string(ReadText(want.key)) + "\" \"" + std::string(ReadText(want.value)) +
                    "\" came back as \"" + std::string(ReadText(back.fields[next].key)) + "\" \"" +
                    std::string(ReadText(back.fields[next].value)) + "\"");
        ++next;
    }
    Require(next == back.numFields, "a field was added");
}

// A stretch of text that an edit may change: in the input, and where the same edit stands in
// the written text.
struct Span {
    std::size_t from = 0;
    std::size_t to = 0;
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A cleared field's key and value, with its line when nothing else stands on it.
Span RemovedField(std::string_view bytes, const FieldSource& field) {
    Span span{field.keyStart, field.fieldEnd};
    std::size_t before = span.from;
    while (before > 0 && IsBlank(bytes[before - 1])) --before;
    std::size_t after = span.to;
    while (after < bytes.size() && IsBlank(bytes[after])) ++after;
    const bool starts = before == 0 || bytes[before - 1] == '\n' || bytes[before - 1] == '\r';
    const bool ends = after == bytes.size() || bytes[after] == '\n' || bytes[after] == '\r' ||
                      bytes[after] == '\x1a';
    if (!starts || !ends) return span;
    if (after < bytes.size() && bytes[after] == '\r') ++after;
    if (after < bytes.size() && bytes[after] == '\n' && (after == span.to || bytes[after - 1] != '\n')) ++after;
    return {before, after};
}

// Outside the face lines and field values that the run changed (and the fields it cleared),
// the written text is the input byte for byte: the stretches between the edits are compared
// in order.
void RequireOnlyEditsDiffer(const MapData& read, const MapData& changed, const MapText& text,
                            const MapText& backText, const std::string& written) {
    std::vector<std::pair<Span, Span>> edits;
    std::uint32_t backField = 0;
    std::uint32_t face = 0;
    std::uint32_t field = 0;
    while (face < changed.numPlanes || field < changed.numFields) {
        const bool faceFirst = field == changed.numFields ||
                               (face < changed.numPlanes &&
                                text.faces[face].lineStart < text.fields[field].keyStart);
        if (faceFirst) {
            const FaceSource& was = text.faces[face];
            const FaceSource& now = backText.faces[face];
            if (!(std::memcmp(&read.planes[face], &changed.planes[face], sizeof(PlaneRecord)) == 0))
                edits.push_back({{was.lineStart, was.lineStart + was.lastWordEnd},
                                 {now.lineStart, now.lineStart + now.lastWordEnd}});
            ++face;
            continue;
        }
        const FieldSource& was = text.fields[field];
        const bool removed = !FieldKeptAsRead(was) && ReadText(changed.fields[field].key).empty();
        if (removed) {
            const Span gone = RemovedField(text.bytes, was);
            edits.push_back({gone, {std::string::npos, std::string::npos}});
        } else {
            const FieldSource& now = backText.fields[backField++];
            if (!FieldKeptAsRead(was) && !(changed.fields[field] == read.fields[field]))
                edits.push_back({{was.valueStart, was.valueEnd}, {now.valueStart, now.valueEnd}});
        }
        ++field;
    }
    std::size_t in = 0;
    std::size_t out = 0;
    for (const auto& [was, now] : edits) {
        const std::size_t length = was.from - in;
        Require(written.compare(out, length, text.bytes, in, length) == 0,
                "the written text differs outside the edits");
        out += length;
        in = was.to;
        if (now.from != std::string::npos) {
            Require(now.from == out, "an edit stands elsewhere in the written text");
            out = now.to;
        }
    }
    Require(written.size() - out == text.bytes.size() - in &&
                written.compare(out, std::string::npos, text.bytes, in, std::string::npos) == 0,
            "the written text differs after the last edit");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static MapData plain;
    static MapData kept;
    static MapData read;
    static MapData back;
    static MapText text;
    static MapText backText;
    static const std::string input = ScratchPath("input.map");
    static const std::string output = ScratchPath("output.map");

    const std::uint8_t selector = size > 0 ? data[size - 1] : 0;
    const std::string bytes = Expanded(AsText(data, size));
    WriteFile(input, bytes);
    std::ostringstream plainConsole;
    std::ostringstream keptConsole;
    const ReadResult result = ReadMap(input, plain, plainConsole);
    const ReadResult keptResult = ReadMap(input, kept, keptConsole, nullptr, &text);
    Require(result == keptResult && plainConsole.str() == keptConsole.str(),
            "keeping the text changed the result or the console lines");
    Require(text.bytes == bytes, "the kept text is not the file");
    RequireSoundStore(kept);
    Require(plain.numFields == kept.numFields && plain.numPlanes == kept.numPlanes &&
                plain.numBrushes == kept.numBrushes && plain.numEntities == kept.numEntities &&
                plain.textureAxesFaces == kept.textureAxesFaces && plain.cutFaces == kept.cutFaces &&
                plain.comments == kept.comments,
            "keeping the text changed the structure");
    for (std::uint32_t i = 0; i < kept.numFields; ++i)
        Require(plain.fields[i] == kept.fields[i], "keeping the text changed a field");
    for (std::uint32_t i = 0; i < kept.numPlanes; ++i) {
        if (text.faces[i].textureAxes) continue;
        // What the kept read reads, compared by its bytes, so that NaN rotations count as equal;
        // the rest of a kept face stays zero (padding included, as in the stores).
        PlaneRecord expected;
        std::memset(&expected, 0, sizeof expected);
        expected.texture = plain.planes[i].texture;
        expected.rotation = plain.planes[i].rotation;
        expected.contents = plain.planes[i].contents;
        expected.surfaceFlags = plain.planes[i].surfaceFlags;
        expected.value = plain.planes[i].value;
        Require(std::memcmp(&expected, &kept.planes[i], sizeof(PlaneRecord)) == 0,
                "keeping the text changed the face " + std::to_string(i) + " (" +
                    std::string(ReadText(kept.planes[i].texture)) + ", without texture axes)");
    }
    if (result == ReadResult::Ok) {
        ReadMap(input, read, keptConsole, nullptr, &text);
        Change(kept, selector);
        std::string written;
        const std::string reason = PreparePreservedMap(kept, text, written);
        if (reason.empty()) {
            const bool unchanged = SameRecords(kept, read);
            if (unchanged) Require(written == bytes, "nothing changed, yet the text did");
            WriteFile(output, written);
            std::ostringstream console;
            Require(ReadMap(output, back, console, nullptr, &backText) == ReadResult::Ok,
                    "the written text does not read back");
            Require(back.numEntities == kept.numEntities && back.numBrushes == kept.numBrushes &&
                        back.numPlanes == kept.numPlanes,
                    "the written text reads back with another structure");
            RequireFacesKept(kept, text, back, backText);
            RequireFieldsKept(read, kept, text, back);
            RequireOnlyEditsDiffer(read, kept, text, backText, written);
            ResetMapData(back);
            RemoveFile(output);
        } else {
            // The refusals of kept text: a face that would pass the item length limit, a key or
            // value holding a quote (which only odd input gives), brackets inside a face's words,
            // a face cut short by a zero byte or a Ctrl-Z.
            const bool known = reason.find("item length limit") != std::string::npos ||
                               reason.find(" is cut short by a ") != std::string::npos ||
                               reason.ends_with("would not read back as written") ||
                               reason.ends_with("holds brackets that are not texture axes of the form [ x y z offset ]");
            Require(known, "an unexpected refusal: " + reason);
        }
        ResetMapData(read);
    }
    ResetMapData(plain);
    ResetMapData(kept);
    return 0;
}

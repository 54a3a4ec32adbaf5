/*
 * Builds the inputs of the benchmarks: map texts, material files and pak files, some ordinary and
 * some shaped to make reading, expanding or matching them costly. Texts are assembled in memory
 * and returned, while the two largest kinds are streamed to a path in blocks of about 1 MiB.
 * MakePalette fixes the directories and texture names that the map builder and the material writer
 * both draw on, which is why ordinary maps and material files match each other. Variety comes from
 * Random, whose sequence depends on its seed alone, so adding, dropping or reordering a draw
 * changes everything generated after it. ExpandedDirectiveBytes is the exception: it consumes a
 * material file and measures how far its directives expand.
 */
#include "workload.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string_view>

#include "material/material.h"
#include "text/text.h"

namespace pelmory::bench {

namespace {

// Kept under the store's 4096 fields and 2048 entities, so an ordinary map always reads whole.
constexpr std::uint32_t kFieldBudget = 4000;
constexpr std::uint32_t kEntityBudget = 2000;
// The longest item in bytes; LongItemMap pads its lines to exactly this length.
constexpr std::size_t kItemLimit = 4096;

// Number words as editors write them. Most faces use the plain forms ("0", "1 1", "0 0 0");
// these tables hold the rarer ones.
const std::string kPlainRotation = "0";
// Picked for one face in five; the other faces carry kPlainRotation, a std::string so that both
// arms of the choice in Face yield a reference.
const std::vector<std::string> kRotations = {"90",     "180",    "270", "-90", "22.5",
                                             "45.7",   "-12.25", "359.99", "0.5", "15"};
// Near -8e9 a single-precision step is 512, so adding 360 still moves the value, but only
// after millions of additions does it reach 0 or more.
const std::vector<std::string> kHostileRotations = {
    "-8e9", "-7.9e9", "-8.25e9", "-8000000000", "-8.5e+9", "-8123456789.5", "-7999999999.75"};
const std::vector<std::string> kScales = {"0.5 0.5", "0.25 0.25", "2 2",         "1.5 1", "0.75 0.5",
                                          "1 -1",    "-1 1",      "0.125 0.125", "4 4"};
const std::vector<std::string> kSurfaceWords = {"1 0 0",  "8 16 300", "0 1 75", "134217728 0 0",
                                                "0 128 0", "32 0 0",  "0 4 0",  "16 0 0",
                                                "8 0 0",   "0 2 0"};
// Six digits each, the same width as the "000000" that most decimal coordinates get.
const std::vector<std::string> kFractions = {"500000", "250000", "125000", "750000", "333333", "875000"};
const std::vector<std::string> kColours = {"1 0.8 0.6", "0.5 0.5 1", "1 1 1",
                                           "255 128 64", "1 0.25 0", "0.9 0.9 0.75"};
const std::vector<std::string> kLightLevels = {"300", "200", "150", "400", "100", "250"};
// MakePalette walks this table by index, so a changed order or length renames the whole palette
// and with it every ordinary map and material file.
const std::vector<std::string> kStems = {"metal", "floor", "wall",  "light",   "trim", "grate", "panel",
                                         "rock",  "brick", "sky",   "lava",    "slime", "water", "door",
                                         "crate", "pipe",  "support", "comp", "tech",  "stone"};
// Nineteen words, used twice by MakePalette for directories 12 to 30 and 31 to 49; a palette of
// more than 50 directories would read past the end.
const std::vector<std::string> kDirectoryWords = {"base",  "gothic", "tech",  "metal", "city",
                                                  "liquids", "sky",  "trim",  "rock",  "wood",
                                                  "stone", "brick",  "floor", "wall",  "light",
                                                  "door",  "crate",  "pipe",  "grate"};
// Some entries use names from kOrdinaryDefinitions and need those lines above them. BulkNameFile
// writes no definitions and takes entries 1 and 2, which must therefore stay free of such names.
const std::vector<std::string> kGroupOperations = {
    "LIQUID :surf ~0x10 256", ":cont |1",          "|0x4",        "WINDOW",
    "DETAIL :surf |0x200",    ":cont 1 :surf 0",   "NODRAW",      "~0x80 |1",
    ":cont |0x10000 :surf |0x8 |0x10",             "|&H20",       ":cont ~2 |0x20000"};
const std::vector<std::string> kOrdinaryDefinitions = {
    "#DEFINE LIQUID :cont |8", "#DEFINE WINDOW :cont |2 :surf |32", "#DEFINE DETAIL :cont |134217728",
    "#DEFINE NODRAW :surf |128"};

std::string Decimal(std::int32_t value) {
    std::string text;
    AppendIntegerText(text, value);
    return text;
}

// A whole number written with at least width digits, as names like M00042 need.
std::string Padded(std::uint32_t value, std::size_t width) {
    std::string digits;
    AppendUnsignedText(digits, value);
    // A value wider than width is kept whole: Padded(42, 5) gives "00042", Padded(123456, 5) gives
    // "123456", and width 1 gives the plain number. The comparison also keeps the unsigned
    // subtraction from wrapping.
    return std::string(digits.size() < width ? width - digits.size() : 0, '0') + digits;
}

struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;
};

// Builds one ordinary map line by line, keeping count of what the store will hold.
class MapBuilder {
public:
    // The textures are drawn before any line is written, from the same stream as the map itself.
    // Palette and shape are kept as references and must outlive the builder.
    MapBuilder(const Palette& palette, const MapShape& shape, std::uint64_t seed)
        : palette_(palette), shape_(shape), random_(seed), hostileRandom_(seed + 1) {
        ChooseTextures();
    }

    // Writes the worldspawn entity with about 92% of the faces, then rounds of one brush entity
    // and two to four point entities until the map is full or the entity and field budgets run
    // low. Call it once per builder, since it gives its text away.
    std::string Build() {
        OpenEntity();
        Field("classname", "worldspawn");
        Field("message", "Benchmark Base " + Decimal(random_.Between(1, 99)));
        Field("sky", "unit1_");
        Field("sounds", Decimal(random_.Between(1, 11)));
        // Dividing first keeps the product from overflowing for a very large byte limit. 32767
        // faces give 327 * 92 = 30084 for the world; a shape of fewer than 100 faces gives it
        // none.
        const std::uint32_t worldFaces = shape_.faces / 100 * 92;
        const std::size_t worldBytes = shape_.bytes / 100 * 92;
        while (faces_ < worldFaces && text_.size() < worldBytes) Brush();
        CloseEntity();
        // One round adds at most 5 entities and 5 * 4 = 20 fields, so the margins of 8 and 24
        // leave room for a whole round plus the closing group entity with its single field.
        while (!Full() && entities_ + 8 < kEntityBudget && fields_ + 24 < kFieldBudget) {
            BrushEntity();
            for (std::int32_t n = random_.Between(2, 4); n > 0 && !Full(); --n) PointEntity();
        }
        // Capacities ran out before the faces did: the rest goes into one group entity.
        if (!Full()) {
            OpenEntity();
            Field("classname", "func_group");
            while (!Full()) Brush();
            CloseEntity();
        }
        // A member is not moved implicitly on return, so without the move the whole map text would
        // be copied.
        return std::move(text_);
    }

private:
    // Whichever limit is reached first ends the map. The face count is met exactly because Brush
    // trims its last brush, while the byte limit can be passed by what is written between two
    // checks.
    bool Full() const { return faces_ >= shape_.faces || text_.size() >= shape_.bytes; }

    void EndLine() { text_ += shape_.crlf ? "\r\n" : "\n"; }

    void Line(std::string_view line) {
        text_ += line;
        EndLine();
    }

    // The comment numbers entities from 0, taking the count before it goes up. Brush numbering
    // starts again at 0 in each entity.
    void OpenEntity() {
        if (shape_.editorComments) Line("// entity " + Decimal(static_cast<std::int32_t>(entities_)));
        Line("{");
        ++entities_;
        brushesInEntity_ = 0;
    }

    void CloseEntity() { Line("}"); }

    // Nothing is escaped, so key and value must hold no quote. The views are copied into the text
    // at once, which lets callers pass temporaries.
    void Field(std::string_view key, std::string_view value) {
        text_ += '"';
        text_ += key;
        text_ += "\" \"";
        text_ += value;
        text_ += '"';
        EndLine();
        ++fields_;
    }

    // A map uses a set of its own: mostly textures the material file lists, some in a listed
    // directory under an unlisted name, some in no listed directory, a few without any, and a
    // few written with capitals that the reader lower-cases.
    void ChooseTextures() {
        // Draws 120 textures, and the same one may come up twice. Of a hundred, about 85 are
        // listed names, 8 unlisted names in a listed directory, 4 in "e9u9/" and 3 without a
        // directory.
        for (int n = 0; n < 120; ++n) {
            const std::size_t directory =
                static_cast<std::size_t>(random_.Between(0, static_cast<std::int32_t>(kDirectories) - 1));
            const std::int32_t kind = random_.Between(0, 99);
            std::string texture;
            if (kind < 85) {
                const auto& names = palette_.names[directory];
                texture = palette_.directories[directory] +
                          names[static_cast<std::size_t>(random_.Between(0, static_cast<std::int32_t>(names.size()) - 1))];
            } else if (kind < 93) {
                // Listed names all contain an underscore, so a bare stem and number is never one
                // of them.
                texture = palette_.directories[directory] + random_.Pick(kStems) + Decimal(random_.Between(21, 40));
            } else if (kind < 97) {
                texture = "e9u9/" + random_.Pick(kStems) + Decimal(random_.Between(1, 9));
            } else {
                texture = random_.Pick(kStems) + Decimal(random_.Between(1, 9));
            }
            if (random_.Percent(5)) AsciiUpper(texture);
            textures_.push_back(std::move(texture));
        }
    }

    // Half the draws come from the first 20 textures and half from all 120, which makes each of
    // the first 20 about seven times as frequent as a later one (1/40 + 1/240 against 1/240). The
    // reference stays good because textures_ no longer changes after construction.
    const std::string& BrushTexture() {
        const std::int32_t last = random_.Percent(50) ? 19 : static_cast<std::int32_t>(textures_.size()) - 1;
        return textures_[static_cast<std::size_t>(random_.Between(0, last))];
    }

    // The fraction is appended to the whole number as text, so it moves a negative value away from
    // zero: -16 with "500000" becomes -16.500000. Without decimal points no random number is
    // drawn, so switching them on changes the rest of the map too.
    void Coordinate(std::int32_t value) {
        AppendIntegerText(text_, value);
        if (!shape_.decimalPoints) return;
        text_ += '.';
        text_ += random_.Percent(80) ? std::string("000000") : random_.Pick(kFractions);
    }

    // Writes three points, the texture, two offsets, the rotation, two scales and, on most faces,
    // three trailing integers. Each part brings its own separating space, which the reader needs
    // between words.
    void Face(const Point (&points)[3], const std::string& texture) {
        for (const Point& point : points) {
            text_ += "( ";
            Coordinate(point.x);
            text_ += ' ';
            Coordinate(point.y);
            text_ += ' ';
            Coordinate(point.z);
            text_ += " ) ";
        }
        text_ += texture;
        text_ += ' ';
        if (random_.Percent(70)) {
            text_ += "0 0";
        } else {
            AppendIntegerText(text_, 8 * random_.Between(-32, 32));
            text_ += ' ';
            AppendIntegerText(text_, random_.Between(-255, 255));
        }
        text_ += ' ';
        // The hostile words come from a stream of their own, so such a map has the same faces
        // as the ordinary map of its seed, rotations apart.
        const std::string& rotation = random_.Percent(80) ? kPlainRotation : random_.Pick(kRotations);
        text_ += shape_.hostileRotations ? hostileRandom_.Pick(kHostileRotations) : rotation;
        text_ += ' ';
        text_ += random_.Percent(70) ? std::string("1 1") : random_.Pick(kScales);
        // With trailingIntegers set the second test is not evaluated and draws nothing; without
        // it, about a quarter of the faces end after the scales.
        if (shape_.trailingIntegers || !random_.Percent(25)) {
            text_ += ' ';
            text_ += random_.Percent(70) ? std::string("0 0 0") : random_.Pick(kSurfaceWords);
        }
        EndLine();
        ++faces_;
    }

    // A box, sometimes with one face left out or a few bevels added.
    void Brush() {
        const std::int32_t shape = random_.Between(0, 99);
        // Out of a hundred brushes about 75 have 6 faces, 10 have 5 and 15 have 7 to 9.
        std::uint32_t count = shape < 75 ? 6 : shape < 85 ? 5 : static_cast<std::uint32_t>(random_.Between(7, 9));
        if (count > shape_.faces - faces_) count = shape_.faces - faces_;
        // Corners lie on a grid of 16 and sizes are multiples of 8 from at least 8 up, so no box
        // is flat. Braced lists are evaluated left to right, which fixes the order of the draws
        // for x, y and z.
        const Point low{16 * random_.Between(-256, 248), 16 * random_.Between(-256, 248),
                        16 * random_.Between(-64, 120)};
        const Point high{low.x + 8 * random_.Between(1, 64), low.y + 8 * random_.Between(1, 64),
                         low.z + 8 * random_.Between(1, 32)};
        // In order the low and high sides in x, then y, then z. A brush of five faces therefore
        // lacks its top, and a brush trimmed at the end of the map loses faces from the back of
        // this list.
        const Point box[6][3] = {
            {{low.x, low.y, low.z}, {low.x, high.y, low.z}, {low.x, low.y, high.z}},
            {{high.x, low.y, low.z}, {high.x, low.y, high.z}, {high.x, high.y, low.z}},
            {{low.x, low.y, low.z}, {low.x, low.y, high.z}, {high.x, low.y, low.z}},
            {{low.x, high.y, low.z}, {high.x, high.y, low.z}, {low.x, high.y, high.z}},
            {{low.x, low.y, low.z}, {high.x, low.y, low.z}, {low.x, high.y, low.z}},
            {{low.x, low.y, high.z}, {low.x, high.y, high.z}, {high.x, low.y, high.z}},
        };
        if (shape_.editorComments) Line("// brush " + Decimal(static_cast<std::int32_t>(brushesInEntity_)));
        ++brushesInEntity_;
        Line("{");
        const std::string& main = BrushTexture();
        for (std::uint32_t n = 0; n < count; ++n) {
            // Most faces share the brush's main texture; about one in five draws afresh and may
            // get the same one again.
            const std::string& texture = random_.Percent(80) ? main : BrushTexture();
            if (n < 6) {
                Face(box[n], texture);
            } else {
                // One point on each of the top, high y and high x sides of the box, at random
                // places within them.
                const Point bevel[3] = {
                    {random_.Between(low.x, high.x), random_.Between(low.y, high.y), high.z},
                    {random_.Between(low.x, high.x), high.y, random_.Between(low.z, high.z)},
                    {high.x, random_.Between(low.y, high.y), random_.Between(low.z, high.z)}};
                Face(bevel, texture);
            }
        }
        Line("}");
    }

    // Separate statements fix the order of the three draws, which a single chain of additions
    // would not.
    std::string Origin() {
        std::string origin;
        AppendIntegerText(origin, random_.Between(-4000, 4000));
        origin += ' ';
        AppendIntegerText(origin, random_.Between(-4000, 4000));
        origin += ' ';
        AppendIntegerText(origin, random_.Between(-1000, 2000));
        if (shape_.decimalPoints) origin += ".5";
        return origin;
    }

    void BrushEntity() {
        OpenEntity();
        // Taken after OpenEntity has counted this entity, so it is one more than the number in the
        // editor comment. It differs for every entity, which keeps the door and trigger names
        // distinct.
        const std::string number = Decimal(static_cast<std::int32_t>(entities_));
        switch (random_.Between(0, 3)) {
            case 0:
                Field("classname", "func_door");
                Field("angle", random_.Percent(30) ? "-1" : Decimal(90 * random_.Between(0, 3)));
                Field("speed", "100");
                Field("targetname", "door" + number);
                break;
            case 1:
                Field("classname", "trigger_multiple");
                Field("target", "t" + number);
                Field("wait", "2");
                break;
            case 2:
                Field("classname", "func_wall");
                Field("spawnflags", "7");
                break;
            default:
                Field("classname", "func_plat");
                Field("height", "128");
                break;
        }
        // Under a byte limit the fields alone can fill the map, and the entity then closes without
        // a brush.
        for (std::int32_t n = random_.Between(1, 3); n > 0 && !Full(); --n) Brush();
        CloseEntity();
    }

    void PointEntity() {
        OpenEntity();
        // Two of the five outcomes are lights, which makes them about 40% of the point entities.
        switch (random_.Between(0, 4)) {
            case 0:
            case 1:
                Field("classname", "light");
                Field("origin", Origin());
                Field("light", random_.Pick(kLightLevels));
                if (random_.Percent(40)) Field("_color", random_.Pick(kColours));
                break;
            case 2:
                Field("classname", "info_player_deathmatch");
                Field("origin", Origin());
                Field("angle", Decimal(45 * random_.Between(-4, 7)));
                break;
            case 3:
                Field("classname", "monster_soldier");
                Field("origin", Origin());
                Field("angle", Decimal(90 * random_.Between(0, 3)));
                Field("spawnflags", "1");
                break;
            default:
                Field("classname", "target_speaker");
                Field("origin", Origin());
                Field("noise", "world/amb10.wav");
                Field("targetname", "t" + Decimal(random_.Between(1, 400)));
                break;
        }
        CloseEntity();
    }

    const Palette& palette_;
    const MapShape& shape_;
    Random random_;
    // Seeded one above random_ and used for hostile rotations only.
    Random hostileRandom_;
    std::string text_;
    std::vector<std::string> textures_;
    std::uint32_t faces_ = 0;
    std::uint32_t entities_ = 0;
    std::uint32_t fields_ = 0;
    std::uint32_t brushesInEntity_ = 0;
};

// The material file around the group operations: definitions on top, then for every directory
// a comment, a group line and its names, eight to a line.
std::string Materials(const Palette& palette, const std::vector<std::string>& definitions,
                      const std::vector<std::string>& groupWords, std::size_t minimumBytes) {
    std::string text = "; Material flags for the benchmark texture set\r\n";
    for (const std::string& line : kOrdinaryDefinitions) text += line + "\r\n";
    for (const std::string& line : definitions) text += line + "\r\n";
    for (std::size_t d = 0; d < palette.directories.size(); ++d) {
        text += "\r\n; " + palette.directories[d] + "\r\n#DEFAULT " + palette.directories[d];
        if (!groupWords.empty()) text += " " + groupWords[d % groupWords.size()];
        text += " " + kGroupOperations[d % kGroupOperations.size()] + "\r\n";
        const auto& names = palette.names[d];
        for (std::size_t n = 0; n < names.size(); ++n) {
            text += names[n];
            // The line end wins over the tab: name 4 is followed by a tab and name 7 by a line
            // end, as is name 39, which meets both conditions. The last name ends its line however
            // full it is.
            text += (n % 8 == 7 || n + 1 == names.size()) ? "\r\n" : (n % 5 == 4 ? "\t" : " ");
        }
    }
    // The padding names join the last directory's group. No palette stem begins with "spare", so
    // they repeat no listed name, and the text passes the minimum by at most 11 bytes.
    for (std::uint32_t spare = 0; text.size() < minimumBytes; ++spare) {
        text += "spare" + Padded(spare, 5);
        text += spare % 8 == 7 ? "\r\n" : " ";
    }
    return text;
}

// A number word of about length characters in one of the forms that make reading work hard:
// hundreds of significant digits, a value just below a rounding boundary, long radix forms.
std::string LongNumber(Random& random, std::size_t length) {
    // Leaves room for the fixed characters of each form, so for lengths above 8 no word is longer
    // than asked: with 220 the body is 212 and the longest form, the one ending in "1e-3", has
    // exactly 220. Shorter lengths use a body of one, as the subtraction would wrap.
    const std::size_t body = length > 8 ? length - 8 : 1;
    switch (random.Between(0, 5)) {
        case 0: {
            std::string digits = "1";
            for (std::size_t n = 0; n < body; ++n) digits += static_cast<char>('0' + n % 10);
            return digits + ".5";
        }
        case 1:
            return "0." + std::string(body, '0') + "1";
        // Below 32767.5 only by its last digit, a difference far finer than a double can hold.
        case 2:
            return "32767.4" + std::string(body, '9');
        case 3:
            return "-0.5" + std::string(body, '0') + "1e-3";
        case 4:
            return "&H" + std::string(body, 'F');
        default:
            return "0x" + std::string(body, 'f') + "p-9";
    }
}

// Brings a line to exactly the item limit with one trailing word, which the reader ignores.
void FillToLimit(std::string& line, char filler) {
    // A line of 10 bytes gets a space and 4085 fillers, 4096 in all.
    if (line.size() + 1 < kItemLimit) line += ' ' + std::string(kItemLimit - line.size() - 1, filler);
    // Covers the lines the step above leaves alone: one of 4095 bytes gets a single filler joined
    // to its last word, and a longer one is cut.
    line.resize(kItemLimit, filler);
}

}  // namespace

// The SplitMix64 generator: a counter moved on by a fixed odd step, then mixed. The arithmetic
// relies on unsigned wraparound, and any seed works, 0 included.
std::uint64_t Random::Next() {
    state_ += 0x9E3779B97F4A7C15u;
    std::uint64_t mixed = state_;
    mixed = (mixed ^ (mixed >> 30)) * 0xBF58476D1CE4E5B9u;
    mixed = (mixed ^ (mixed >> 27)) * 0x94D049BB133111EBu;
    return mixed ^ (mixed >> 31);
}

// Both ends are included, so Between(-32, 32) has a span of 65. The span is worked out in 64 bits
// because the full 32-bit range would overflow an int32. low must not exceed high: with high one
// below low the span is 0 and the remainder divides by zero.
std::int32_t Random::Between(std::int32_t low, std::int32_t high) {
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(high) - low) + 1;
    return static_cast<std::int32_t>(low + static_cast<std::int64_t>(Next() % span));
}

// Always uses up one draw, even for 0, which is never true, and 100, which always is.
bool Random::Percent(std::int32_t percent) { return Between(0, 99) < percent; }

// The list must not be empty, since Between would then be asked for the range 0 to -1. The
// reference points into the list.
const std::string& Random::Pick(const std::vector<std::string>& items) {
    return items[static_cast<std::size_t>(Between(0, static_cast<std::int32_t>(items.size()) - 1))];
}

// The fixed seed makes each call return the same palette, so maps and material files built from
// separate calls still agree.
Palette MakePalette() {
    Palette palette;
    Random random(20000);
    for (std::size_t d = 0; d < kDirectories; ++d) {
        const std::int32_t index = static_cast<std::int32_t>(d);
        // Twelve directories from "e1u1/" (d = 0) to "e4u3/" (d = 11, as 11 / 3 + 1 = 4 and 11 % 3
        // + 1 = 3).
        if (d < 12) {
            palette.directories.push_back("e" + Decimal(index / 3 + 1) + "u" + Decimal(index % 3 + 1) + "/");
        } else if (d < 31) {
            palette.directories.push_back("textures/" + kDirectoryWords[d - 12] + "/");
        } else {
            palette.directories.push_back(kDirectoryWords[d - 31] + "_detail/");
        }
        // Stem and number together are unique, so no directory lists a name twice.
        std::vector<std::string> names;
        // With 20 stems, n = 0 gives "metal1_" and n = 41 gives "floor3_", each followed by a
        // random digit from 1 to 9.
        for (std::size_t n = 0; n < kNamesPerDirectory; ++n) {
            names.push_back(kStems[n % kStems.size()] + Decimal(static_cast<std::int32_t>(n / kStems.size()) + 1) +
                            "_" + Decimal(random.Between(1, 9)));
        }
        palette.names.push_back(std::move(names));
    }
    return palette;
}

std::string OrdinaryMap(const Palette& palette, const MapShape& shape, std::uint64_t seed) {
    return MapBuilder(palette, shape, seed).Build();
}

std::string MaterialFile(const Palette& palette, std::size_t minimumBytes) {
    return Materials(palette, {}, {}, minimumBytes);
}

// 16 entities of 256 fields make 4096, exactly the number the store holds. Each angle is so far
// below zero that raising it by 360 at a time would take almost six million steps.
std::string AngleMap() {
    std::string text;
    for (std::int32_t entity = 0; entity < 16; ++entity) {
        text += "// entity " + Decimal(entity) + "\r\n{\r\n";
        for (int field = 0; field < 256; ++field) text += "\"angle\" \"-2147483000\"\r\n";
        text += "}\r\n";
    }
    return text;
}

// The 50 fields alone take about 410,000 bytes, so a smaller size yields no brushes. Otherwise
// brushes of about 24,600 bytes follow until the size is reached, about 114 of them for 3,200,000.
std::string LongItemMap(std::size_t bytes) {
    Random random(4096);
    std::string text = "// entity 0\r\n{\r\n\"classname\" \"worldspawn\"\r\n";
    // Unquoted keys and values that fill a whole item each: the key's item ends at the limit,
    // the line end after it is consumed, and the next line is its value.
    for (int field = 0; field < 50; ++field) {
        std::string key = "message_" + Decimal(field);
        std::string value = "a long value " + Decimal(field);
        FillToLimit(key, 'k');
        FillToLimit(value, 'v');
        text += key + "\r\n" + value + "\r\n";
    }
    for (std::int32_t brush = 0; text.size() < bytes; ++brush) {
        text += "// brush " + Decimal(brush) + "\r\n{\r\n";
        for (int face = 0; face < 6; ++face) {
            std::string line;
            // Adding the brush number shifts the pattern from brush to brush, and since at most
            // two of the six lines are comments, every brush keeps at least four faces.
            switch ((brush + face) % 4) {
                case 0:  // seventeen number words of some 220 characters each
                    // The words and the texture take at most 17 * 221 + 14 = 3771 bytes, so the
                    // filling below pads the line and cuts nothing.
                    for (int word = 0; word < 17; ++word) {
                        if (word == 9) line += "e1u1/metal1_2 ";
                        line += LongNumber(random, 220) + " ";
                    }
                    break;
                case 1:  // an ordinary face followed by some two thousand ignored words
                    // 61 bytes, an odd length, so adding " 0" stops at 4095 and the filling turns
                    // the last "0" into "09", still one of the ignored words.
                    line = "( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) e1u1/metal1_2 0 0 0 1 1 0 0 0";
                    while (line.size() + 2 < kItemLimit) line += " 0";
                    break;
                case 2:  // a texture name of nearly the whole item
                    line = "( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) e1u1/";
                    // The 16 bytes kept back are the eight numbers with their spaces: 37 + 4043 +
                    // 16 = 4096, which leaves the filling nothing to do.
                    line += std::string(kItemLimit - line.size() - 16, 't');
                    line += " 0 0 0 1 1 0 0 0";
                    break;
                default:  // a comment as long as an item
                    line = "// ";
                    break;
            }
            FillToLimit(line, line.starts_with("//") ? 'c' : '9');
            text += line + "\r\n";
        }
        text += "}\r\n";
    }
    text += "}\r\n";
    return text;
}

// Builds one block of comment lines a little over 1 MiB and writes it again and again, so memory
// stays small whatever the size. Only whole blocks are written, so the file may exceed bytes by
// almost a block: 200,000,000 takes 191 of them.
bool WriteCommentMap(const std::string& path, std::size_t bytes) {
    Random random(200);
    std::string block;
    while (block.size() < (1u << 20)) {
        block += "// ";
        block.append(static_cast<std::size_t>(random.Between(10, 110)), static_cast<char>('a' + random.Between(0, 25)));
        block += "\r\n";
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    bool written = true;
    for (std::size_t total = 0; written && total < bytes; total += block.size()) {
        written = std::fwrite(block.data(), 1, block.size(), file) == block.size();
    }
    // The file is closed first whatever happened, and a failed close counts as a failed write
    // because buffered bytes may be lost there.
    return std::fclose(file) == 0 && written;
}

// Wraps a set of costly definitions in an otherwise ordinary material file. The uses go onto the
// group lines in turn, so that directories really expand them.
std::string HostileMaterialFile(const Palette& palette, HostileDefinitions kind) {
    std::vector<std::string> definitions;
    std::vector<std::string> uses;
    switch (kind) {
        case HostileDefinitions::SelfReferential:
            definitions = {"#DEFINE WATER |32 WATER", "#DEFINE A xAy", "#DEFINE SKY SKYSKY"};
            uses = {"WATER", "A", "SKY"};
            break;
        case HostileDefinitions::Cyclic:
            // Each line is expanded with the ones above before it is stored, so the last link
            // of a cycle comes to hold its own name.
            definitions = {"#DEFINE LAVA SLIME", "#DEFINE SLIME |8 LAVA", "#DEFINE CYA CYB", "#DEFINE CYB CYC",
                           "#DEFINE CYC |1 CYA"};
            uses = {"LAVA", "CYA", "SLIME"};
            break;
        case HostileDefinitions::Doubling: {
            // Defined root first, so no line meets the names below it: only a group line sees the
            // whole chain, 2^48 copies of "|1".
            constexpr int kLevels = 48;
            // Three characters such as "Qaa" or "Qbv". The capital stands only at the start, so
            // two names written together still split in one way.
            const auto name = [](int level) {
                return std::string{'Q', static_cast<char>('a' + level / 26), static_cast<char>('a' + level % 26)};
            };
            for (int level = 0; level < kLevels; ++level) {
                const std::string value = level + 1 < kLevels ? name(level + 1) + name(level + 1) : "|1";
                definitions.push_back("#DEFINE " + name(level) + " " + value);
            }
            // Starting at the root, at level 20 and at level 40 gives group lines with chains of
            // different lengths.
            uses = {name(0), name(20), name(40)};
            break;
        }
        case HostileDefinitions::TenThousand:
            for (std::uint32_t n = 0; n < 10000; ++n) {
                // Even numbers set contents bits and odd ones surface bits. The shift runs from 0
                // to 30, so each value still fits a positive 32-bit integer.
                definitions.push_back("#DEFINE M" + Padded(n, 5) + (n % 2 ? " :surf |" : " :cont |") +
                                      Padded(1u << (n % 31), 1));
            }
            // One entry per directory, with names spread over the table and taken from its end: d
            // = 1 uses M00199, M07919 and M09998.
            for (std::uint32_t d = 0; d < kDirectories; ++d) {
                uses.push_back("M" + Padded(d * 199 % 10000, 5) + " M" + Padded(d * 7919 % 10000, 5) + " M" +
                               Padded(9999 - d, 5));
            }
            break;
        case HostileDefinitions::CycleAtTheEnd:
            // "AB" becomes 30 bytes and "CB", whose "C" becomes "A": "AB" again, at the end of a
            // text 31 bytes longer, pass after pass until the bound stops the line.
            definitions = {"#DEFINE AB " + std::string(30, 'A') + " CB", "#DEFINE C A"};
            uses = {"AB"};
            break;
    }
    return Materials(palette, definitions, uses, 0);
}

std::string CraftedDefinitionFile(CraftedDefinitions kind, std::size_t bytes, std::size_t lines) {
    std::string text;
    // A line count other than 0 takes precedence and bytes is then ignored. The size is tested
    // before each line, so the text may run over by part of one.
    const auto full = [&](std::size_t line) { return lines != 0 ? line >= lines : text.size() >= bytes; };
    switch (kind) {
        case CraftedDefinitions::NamesHoldEarlierNames:
            // D12 begins with D1, which stands eleven lines above it, so later names contain names
            // already defined.
            for (std::uint32_t n = 0; !full(n); ++n) {
                text += "#DEFINE D" + Padded(n, 1) + " :cont |" + Padded(n, 1) + "\n";
            }
            break;
        case CraftedDefinitions::SelfReferentialAndCyclic: {
            // Eight definitions and one group line that uses them, repeated in a circle, so from
            // the tenth line on the same names are defined again.
            static const char* const kLines[] = {
                "#DEFINE WATER |32 WATER", "#DEFINE A xAy",       "#DEFINE SKY SKYSKY",
                "#DEFINE LAVA SLIME",      "#DEFINE SLIME |8 LAVA", "#DEFINE CYA CYB",
                "#DEFINE CYB CYC",         "#DEFINE CYC |1 CYA",  "#DEFAULT d/ WATER A SKY LAVA CYA SLIME"};
            for (std::size_t n = 0; !full(n); ++n) {
                text += kLines[n % std::size(kLines)];
                text += "\n";
            }
            break;
        }
        case CraftedDefinitions::DoublingLetter:
            text = "#DEFINE e ee\n";
            // The definition on top is not counted: a count of 5 gives that line and five group
            // lines.
            for (std::size_t n = 0; !full(n); ++n) text += "#DEFAULT x/ e\n";
            break;
    }
    return text;
}

// Returns the summed length of all directive texts after expansion, without the directive words
// themselves; other lines add nothing. A directive counts only in capitals at the very start of
// its line.
std::size_t ExpandedDirectiveBytes(const std::string& file, const DefineShortcuts& shortcuts) {
    // As the loader reads a file: each directive line expanded with the definitions above it,
    // and each definition line then stored as its first word and the words after it. A stored
    // value is cut to 64 bytes, which the first 65 words after the name always pass, so they
    // alone are read: the table is the loader's without walking all of a long text.
    const DefineTablePointer defines = NewDefineTable(shortcuts);
    std::size_t produced = 0;
    std::string_view rest = file;
    while (!rest.empty()) {
        const std::size_t lineFeed = rest.find('\n');
        std::string_view line = rest.substr(0, lineFeed);
        // The last line may lack a line feed; then everything left is consumed, which ends the
        // loop.
        rest.remove_prefix(lineFeed == std::string_view::npos ? rest.size() : lineFeed + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        const bool definition = line.starts_with("#DEFINE");
        if (!definition && !line.starts_with("#DEFAULT")) continue;
        std::string text(Trim(line.substr(definition ? 7 : 8)));
        // Expansion comes before the definition is stored, so a line sees only the definitions
        // above it. Its own name goes through the expansion as well.
        ExpandDefines(text, *defines);
        produced += text.size();
        if (!definition) continue;
        constexpr std::int32_t kWords = 66;
        // These are views into text, which must stay unchanged until the name and value have been
        // stored.
        std::string_view words[kWords];
        const std::int32_t count = FirstWords(text, words, kWords);
        if (count <= 0) continue;
        DefineEntry entry;
        StoreText(entry.name, words[0]);
        std::string value;
        for (std::int32_t w = 1; w < count; ++w) {
            if (w > 1) value += ' ';
            value += words[w];
        }
        StoreText(entry.value, value);
        AddDefine(*defines, entry);
    }
    return produced;
}

// bytes is the size to reach, passed by no more than the last piece added. A ManyGroups piece is
// 17 bytes, so a multiple of 17 gives an exact number of groups.
std::string HostileNamesFile(HostileNames kind, std::size_t bytes) {
    std::string text;
    text.reserve(bytes + 64);
    switch (kind) {
        case HostileNames::ManyGroups:
            while (text.size() < bytes) text += "#DEFAULT d/ |1\nx\n";
            break;
        case HostileNames::OneLongLine:
            text = "#DEFAULT d/ |1\n";
            while (text.size() < bytes) text += "x ";
            break;
        case HostileNames::DistinctNames: {
            // Every name of letters and digits, the shortest first.
            static constexpr std::string_view kCharacters = "abcdefghijklmnopqrstuvwxyz0123456789";
            text = "#DEFAULT d/ |1\n";
            std::string name;
            while (text.size() < bytes) {
                // The next name in that order: count up in base 36, one character longer after the last.
                std::size_t at = name.size();
                while (at > 0 && name[at - 1] == kCharacters.back()) name[--at] = kCharacters.front();
                // Getting here with at == 0 means every character was the last one and has been
                // reset: "99" has become "aa" and now turns into "aaa". The empty start takes the
                // same way to "a".
                if (at == 0) {
                    name.insert(name.begin(), kCharacters.front());
                } else {
                    // The character in this place is not the last of the set, so the next one
                    // exists: "a9" has become "aa" and now turns into "ba".
                    name[at - 1] = kCharacters[kCharacters.find(name[at - 1]) + 1];
                }
                text += name;
                text += ' ';
            }
            break;
        }
    }
    return text;
}

std::string SharedHeadDefinitionFile(std::size_t bytes) {
    std::string text;
    for (std::uint32_t chain = 0; text.size() < bytes; ++chain) {
        std::string head = "AAAA";
        for (std::uint32_t rest = chain; rest > 0; rest /= 26) head += static_cast<char>('B' + rest % 24);
        const std::uint32_t links = 2 + chain % 15;
        std::string uses;
        // Each name is the one before with another X, so every name is the beginning of all later
        // names of its chain. A chain has 2 to 16 links.
        for (std::uint32_t link = 1; link <= links; ++link) {
            const std::string name = head + std::string(link, 'X');
            text += "#DEFINE " + name + (link % 2 ? " :cont |" : " :surf |") + Padded(1u << (link % 31), 1) + "\n";
            // Every third link is used, starting with the first: a chain of seven names uses links
            // 1, 4 and 7.
            if (link % 3 == 1) uses += " " + name;
        }
        text += "#DEFAULT d" + Padded(chain % 50, 1) + "/" + uses + "\nname" + Padded(chain, 1) + "\n";
    }
    return text;
}

namespace {

// A multiple of four, giving 8191 brushes of four faces each.
constexpr std::uint32_t kDistinctTextures = 32764;

std::string BulkDirectory(std::uint32_t texture) { return "p" + Padded(texture % 50, 2) + "/"; }

// 27 characters, distinct for every texture number, and as names of one family are, sharing
// their first and last eight: "material_", five letters and five digits, then "_diffuse".
std::string BulkBase(std::uint32_t texture) {
    std::string base = "material_";
    // Unsigned wraparound makes the five letters a fixed function of the number. They may repeat
    // between textures; the padded digits after them keep the names distinct.
    for (std::uint32_t mix = texture * 2654435761u, n = 0; n < 5; ++n, mix = mix * 1103515245u + 12345u)
        base += static_cast<char>('a' + (mix >> 16) % 26);
    return base + Padded(texture, 5) + "_diffuse";
}

// What stands in a bulk file for the name-th name (texture number texture).
std::string BulkName(BulkNames kind, std::uint32_t name, std::uint32_t texture) {
    std::string base = BulkBase(texture);
    switch (kind) {
        case BulkNames::Exact:
            return base;
        case BulkNames::Patterns:
            // The star takes the place of the first letter, so the pattern still matches the name
            // it came from.
            if (name % 2 == 0) return "*" + base.substr(1);
            // Moves through positions 1 to 25 of the 27, never the first or last: name 1 changes
            // position 1, name 3 position 2, and name 51 position 1 again.
            base[1 + name / 2 % (base.size() - 2)] = '?';
            return base;
        case BulkNames::Hostile:
            break;
    }
    // Patterns whose literal bytes are those of thousands of names while they match few: one
    // byte of the head or tail that every name shares, and three of the letters and digits of
    // another texture's name, "?" for the others. Among them "*" alone, wildcards only (which no
    // name of this length matches) and "*" before a single byte.
    if (name % 5000 == 0) return "*";
    if (name % 16 == 1) return std::string(1 + name / 16 % 26, '?');
    // Texture names of this map end in "e", so a pattern ending in "z" matches none of them.
    if (name % 16 == 2) return std::string(1 + name / 16 % 20, '?') + "*" + std::string(name / 16 % 3, '?') + "z";
    // 7919 shares no factor with the texture count, so different names of the file take different
    // textures as their source.
    const std::string other = BulkBase(name * 7919 % kDistinctTextures);
    std::string pattern(other.size(), '?');
    const std::size_t shared = name % 2 ? name % 9 : 19 + name % 8;  // in "material_" or "_diffuse"
    pattern[shared] = other[shared];
    // The steps 0, 4 and 8 within ten places never coincide: name 3 keeps positions 12, 16 and 10.
    for (std::size_t k = 0; k < 3; ++k) {
        const std::size_t at = 9 + (name + k * 4) % 10;  // the letters and digits
        pattern[at] = other[at];
    }
    // The star goes to the end of the name that does not hold the shared byte: position 20 for odd
    // names, whose byte is in the head, and 5 for even ones. No literal is overwritten.
    if (name % 3 == 0) pattern[name % 2 ? 20 : 5] = '*';
    return pattern;
}

}  // namespace

// One entity whose brushes stand on a grid 128 wide and 64 apart, each with four level faces 16
// apart in height. Every face has a texture of its own; brush 130 stands at x = 128, y = 64.
std::string DistinctTextureMap() {
    std::string text = "// entity 0\r\n{\r\n\"classname\" \"worldspawn\"\r\n";
    for (std::uint32_t texture = 0; texture < kDistinctTextures; ++texture) {
        const std::uint32_t brush = texture / 4;
        const std::uint32_t face = texture % 4;
        if (face == 0) text += "// brush " + Padded(brush, 1) + "\r\n{\r\n";
        const std::int32_t x = static_cast<std::int32_t>(brush % 128) * 64;
        const std::int32_t y = static_cast<std::int32_t>(brush / 128) * 64;
        const std::int32_t z = static_cast<std::int32_t>(face) * 16;
        text += "( " + Decimal(x) + " " + Decimal(y) + " " + Decimal(z) + " ) ( " + Decimal(x + 64) + " " +
                Decimal(y) + " " + Decimal(z) + " ) ( " + Decimal(x) + " " + Decimal(y + 64) + " " + Decimal(z) +
                " ) " + BulkDirectory(texture) + BulkBase(texture) + " 0 0 0 1 1 0 0 0\r\n";
        if (face == 3 || texture + 1 == kDistinctTextures) text += "}\r\n";
    }
    return text + "}\r\n";
}

std::string BulkNameFile(BulkNames kind) {
    std::string text = "; 20,000 names of the distinct-texture map\r\n";
    std::uint32_t name = 0;
    for (std::uint32_t directory = 0; directory < 50; ++directory) {
        // The patterns' groups take every directory: each of their names is a rule for the whole map.
        const std::string prefix = kind == BulkNames::Exact ? BulkDirectory(directory) : "p*/";
        text += "#DEFAULT " + prefix + " " + kGroupOperations[directory % 2 + 1] + "\r\n";
        for (std::uint32_t n = 0; n < 400; ++n, ++name) {
            // directory + 50 * n leaves the remainder directory when divided by 50, so each exact
            // name lands in the group of its own directory. The largest number is 49 + 50 * 399 =
            // 19999, which leaves the later textures of the map without an exact name.
            text += BulkName(kind, name, directory + 50 * n);
            text += n % 8 == 7 ? "\r\n" : " ";
        }
    }
    return text;
}

namespace {

// Stores the word lowest byte first, whatever the machine's own order. The four bytes must already
// exist in the string.
void PutWord(std::string& bytes, std::size_t at, std::uint32_t word) {
    for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(word >> (8 * i) & 0xFF);
}

// One directory entry: the name zero-filled to 56 bytes, the file's offset and length.
std::string PakEntry(const std::string& name, std::uint32_t offset, std::uint32_t length) {
    std::string entry(64, '\0');
    // Both lengths are capped at 55, so the entry stays 64 bytes long and the name keeps at least
    // one zero after it. A longer name is cut.
    entry.replace(0, std::min<std::size_t>(name.size(), 55), name.substr(0, 55));
    PutWord(entry, 56, offset);
    PutWord(entry, 60, length);
    return entry;
}

}  // namespace

// Fills only the first 32 bytes and the three words at 88, 92 and 96, the rest staying zero. Those
// words end at byte 100, hence the minimum size.
std::string TextureFileBytes(std::uint32_t n, std::size_t size) {
    std::string bytes(size < 100 ? 100 : size, '\0');
    for (std::size_t i = 0; i < 32; ++i) bytes[i] = static_cast<char>('a' + (n + i) % 26);
    // The first matching divisor decides, separately for each word: n = 117, divisible by 9 and
    // 13, gets surface 4 but contents 32.
    const std::uint32_t surface = n % 9 == 0 ? 4u : n % 13 == 0 ? 8u : n % 17 == 0 ? 0x80u : 0u;
    const std::uint32_t contents = n % 13 == 0 ? 32u : n % 17 == 0 ? 0x10000u : 0u;
    PutWord(bytes, 88, surface);
    PutWord(bytes, 92, contents);
    PutWord(bytes, 96, n % 5 == 0 ? 100 * (n % 7) : 0);
    return bytes;
}

// The layout is a 12-byte header, the files, then the directory. Offsets and lengths are 32-bit,
// so the whole must stay below 4 GiB.
std::string PakFile(const std::vector<std::string>& names, std::size_t entryBytes) {
    std::string pak = "PACK" + std::string(8, '\0');
    std::string directory;
    for (std::size_t n = 0; n < names.size(); ++n) {
        // The offset is the size before this file is appended, so the entry has to be made first:
        // with 100-byte files, entry 3 points to 12 + 300 = 312.
        directory += PakEntry("textures/" + names[n] + ".wal", static_cast<std::uint32_t>(pak.size()),
                              static_cast<std::uint32_t>(entryBytes));
        pak += TextureFileBytes(static_cast<std::uint32_t>(n), entryBytes);
    }
    // The directory's place is known only once all files are in, so the header is completed last.
    PutWord(pak, 4, static_cast<std::uint32_t>(pak.size()));
    PutWord(pak, 8, static_cast<std::uint32_t>(directory.size()));
    return pak + directory;
}

// Sixteen small files serve all entries, so nearly the whole pak is directory. The given names
// come first and numbered ones follow; names beyond the entry count are left out.
bool WriteManyEntryPak(const std::string& path, const std::vector<std::string>& names, std::uint32_t entries) {
    constexpr std::uint32_t kFiles = 16;
    std::string head = "PACK" + std::string(8, '\0');
    for (std::uint32_t n = 0; n < kFiles; ++n) head += TextureFileBytes(n, 100);
    const auto directory = static_cast<std::uint32_t>(head.size());
    PutWord(head, 4, directory);
    // Fits 32 bits as long as there are fewer than 2^26 entries.
    PutWord(head, 8, entries * 64);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    bool written = std::fwrite(head.data(), 1, head.size(), file) == head.size();
    std::string block;
    for (std::uint32_t n = 0; written && n < entries; ++n) {
        const std::string name = n < names.size() ? "textures/" + names[n] + ".wal"
                                                  : "textures/big/" + Padded(n, 7) + ".wal";
        // Entries share the files in turn: entry 17 points to file 1, at 12 + 100 = 112.
        block += PakEntry(name, 12 + n % kFiles * 100, 100);
        // 16384 entries fill a block; the second test writes out the shorter last one.
        if (block.size() >= (1u << 20) || n + 1 == entries) {
            written = std::fwrite(block.data(), 1, block.size(), file) == block.size();
            block.clear();
        }
    }
    return std::fclose(file) == 0 && written;
}

// Binary mode keeps the CR LF pairs exactly as built. On failure the incomplete file stays on
// disk.
bool WriteFile(const std::string& path, const std::string& text) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && written;
}

}  // namespace pelmory::bench

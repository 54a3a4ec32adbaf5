// The fast paths of the map layer against plain references written straight from the format's
// rules, on generated inputs: the item reader's block scan, in-place items and end test against
// a byte-by-byte cutter (from memory, and from a file read in chunks), the plane line's in-place
// word walk against SplitWords and ParseNumber word by word, and the writer's line buffers and
// texture copy against appending every piece to a text.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "map/item_reader.h"
#include "map/map.h"
#include "map/plane_line.h"
#include "map/rotation.h"
#include "map_test_support.h"
#include "support/escaped.h"

namespace pelmory {
namespace {

using namespace std::string_view_literals;

using testing::Escaped;

// ---- Items ---------------------------------------------------------------------------------

struct Item {
    // Holds the item's characters up to its first zero byte; what follows that byte is consumed
    // and counted but not kept.
    std::string text;
    // True when the item was cut at the length limit and neither a comma, a line end nor the end
    // of the text followed it, so its rest comes out as the next item.
    bool split = false;
    bool operator==(const Item&) const = default;
};

// The item rules one byte at a time: blanks skipped, a quoted or an unquoted item, the three
// line ends, the 4096-character limit with its look-ahead, zero bytes ending the text but not
// the item, and Ctrl-Z ending the file.
class ReferenceItems {
public:
    // Without a Ctrl-Z, find gives npos and substr takes the whole text. Only a view is kept, so
    // the caller's bytes must outlive this object.
    explicit ReferenceItems(std::string_view bytes) : bytes_(bytes.substr(0, bytes.find('\x1A'))) {}

    std::vector<Item> All() {
        std::vector<Item> items;
        do {
            items.push_back(Next());
        } while (More());
        return items;
    }

    // Whether a character is left to read.
    bool More() const { return position_ != bytes_.size(); }

    // An unquoted item ends at a comma, a quoted one at its closing quote; a line end, the limit
    // or the end of the text ends both kinds.
    Item Next() {
        Item item;
        SkipBlanks();
        if (!More()) return item;
        // Decided by the first byte after the blanks alone: a quote later in an unquoted item is
        // an ordinary character.
        const bool quoted = Byte() == '"';
        if (quoted) ++position_;
        std::size_t length = 0;
        bool zero = false;
        while (More()) {
            const char c = Byte();
            if (quoted && c == '"') {
                ++position_;
                // The result is dropped because a closing quote ends the item whatever follows:
                // "a"b inside one line gives the items a and b, and neither is marked as split.
                FinishAfterItem();
                break;
            }
            // Blanks before the comma belong to an unquoted item: "a ,b" gives "a " and "b".
            // Inside quotes the comma is ordinary text.
            if (!quoted && c == ',') {
                ++position_;
                break;
            }
            // Tested for quoted items too, so a missing closing quote costs no more than the rest
            // of its line.
            if (c == '\r' || c == '\n') {
                ConsumeLineEnd();
                break;
            }
            ++position_;
            ++length;
            // The flag is set before the append, so the zero byte itself is left out as well. The
            // bytes a, zero, z give the text "a" but a length of 3.
            if (c == '\0') zero = true;
            if (!zero) item.text += c;
            // A comma or line end right after the 4096th character is swallowed here; otherwise
            // the next call would return an extra empty item. A closing quote in that place is not
            // swallowed: the item is marked as split and the quote opens the next item.
            if (length == kLimit) {
                item.split = FinishAfterItem();
                break;
            }
        }
        return item;
    }

private:
    // Counts the characters inside an item, zero bytes and those after them included; the quote
    // marks are not counted.
    static constexpr std::size_t kLimit = 4096;

    char Byte() const { return bytes_[position_]; }

    // Line ends are not blanks here: they end an item, so an empty line gives an empty item.
    void SkipBlanks() {
        while (More() && (Byte() == ' ' || Byte() == '\t')) ++position_;
    }

    // Must be called on a CR or LF. CR LF counts as one line end, but LF CR as two, since only a
    // CR looks at the byte after it.
    void ConsumeLineEnd() {
        const char first = Byte();
        ++position_;
        if (first == '\r' && More() && Byte() == '\n') ++position_;
    }

    // Blanks, then one comma or line end; true when another character stays.
    bool FinishAfterItem() {
        SkipBlanks();
        // The end of the text counts as a clean finish, so an item of exactly 4096 characters that
        // ends the text is not marked as split.
        if (!More()) return false;
        if (Byte() == ',') {
            ++position_;
            return false;
        }
        if (Byte() == '\r' || Byte() == '\n') {
            ConsumeLineEnd();
            return false;
        }
        // The character is left unread and becomes the start of the next item.
        return true;
    }

    std::string_view bytes_;
    std::size_t position_ = 0;
};

// Collects what the reader under test gives, with the end tested after each item as in
// ReferenceItems::All.
std::vector<Item> CutItems(ItemReader& reader) {
    std::vector<Item> items;
    do {
        Item item;
        // Copied at once, so the collected item does not depend on what the reader does with its
        // storage in later calls.
        item.text = std::string(reader.Next());
        item.split = reader.LastItemWasSplit();
        items.push_back(item);
    } while (!reader.AtEnd());
    return items;
}

// Map text with every byte the item rules treat apart, ordinary runs of every length (some
// reaching the item limit) and plane-like lines.
std::string GeneratedItemBytes(std::mt19937_64& random, std::size_t pieces) {
    // The zero byte needs the sv suffix: as a plain literal its length would be found by looking
    // for the terminator and come out as 0.
    static constexpr std::string_view kPieces[] = {
        " ",
        "\t",
        ",",
        "\"",
        "\r",
        "\n",
        "\r\n",
        "\0"sv,
        "\x1A",
        "{",
        "}",
        "//",
        "a",
        "0",
        "\xE9",
        "\x01",
        "\x1F",
        "\"key\" \"value, with comma\"\r\n",
        "( -3472 -3360 -672 ) ( -3472 -2968 -672 ) ( -3472 -3360 -512 ) e1u1/rock7_1 0 0 0 1.5 1 0 "
        "0 0\r\n",
    };
    // The upper bound is inclusive, so two values lie past the table: the first adds a short run,
    // the second now and then a long one and otherwise nothing.
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kPieces) + 1);
    std::uniform_int_distribution<std::size_t> run(1, 40);
    // Lies around the limit of 4096, so a run alone may stop short of it, meet it exactly or pass
    // it.
    std::uniform_int_distribution<std::size_t> longRun(4080, 4110);
    std::string text;
    for (std::size_t n = 0; n < pieces; ++n) {
        const std::size_t which = pick(random);
        if (which < std::size(kPieces)) {
            text += kPieces[which];
        } else if (which == std::size(kPieces)) {
            text.append(run(random), 'x');
        } else if (random() % 50 == 0) {
            text.append(longRun(random), 'y');
        }
    }
    return text;
}

TEST(ItemReaderFastPaths, InPlaceItemsFromMemoryAgreeWithTheByteRules) {
    // The fixed seed makes a failure repeatable with the same standard library.
    std::mt19937_64 random(4096);
    std::uniform_int_distribution<std::size_t> pieces(0, 30);
    for (int i = 0; i < 100000; ++i) {
        std::string bytes = GeneratedItemBytes(random, pieces(random));
        // Keep Ctrl-Z rare, so that most texts are read to their end.
        if (i % 8 != 0) std::erase(bytes, '\x1A');
        ItemReader reader(bytes);
        const std::vector<Item> items = CutItems(reader);
        // Runs on the same bytes, including any Ctrl-Z left in, so the cut at the end of the file
        // is compared too.
        const std::vector<Item> expected = ReferenceItems(bytes).All();
        ASSERT_EQ(items, expected) << Escaped(bytes);
    }
}

TEST(ItemReaderFastPaths, ItemsAcrossTheReadChunksAgreeWithTheByteRules) {
    testing::ScratchFolder dir;
    std::mt19937_64 random(65536);
    for (int file = 0; file < 12; ++file) {
        std::string bytes = GeneratedItemBytes(random, 30000);
        std::erase(bytes, '\x1A');
        // A CR LF, a lone CR, a comma and a quote placed on the last byte of a chunk.
        static constexpr std::string_view kAtChunkEnd[] = {"\r\n",  "\rx", ",",
                                                           "\"q\"", "\r",  "\0z"sv};
        for (std::size_t chunk = 1; chunk * ItemReader::kChunkSize + 8 < bytes.size(); ++chunk) {
            const std::string_view piece =
                kAtChunkEnd[(chunk + static_cast<std::size_t>(file)) % std::size(kAtChunkEnd)];
            bytes.replace(chunk * ItemReader::kChunkSize - 1, piece.size(), piece);
        }
        const std::string path = dir.File("items.map");
        testing::WriteBytes(path, bytes);
        const ReadableFile opened(path);
        ASSERT_TRUE(opened.IsOpen());
        ItemReader reader(opened);
        const std::vector<Item> items = CutItems(reader);
        EXPECT_EQ(reader.ReadError(), 0);
        const std::vector<Item> expected = ReferenceItems(bytes).All();
        ASSERT_EQ(items.size(), expected.size()) << "file " << file;
        for (std::size_t n = 0; n < items.size(); ++n) {
            ASSERT_EQ(items[n], expected[n]) << "file " << file << ", item " << n;
        }
    }
}

// Items that end at every place of the first blocks and after them, in front of every character
// that stops a run and of the control characters that the block scan must step over: tabs, the
// other item's end character, the bytes just below and at the blank, and bytes with the top bit.
TEST(ItemReaderFastPaths, BlockScanFindsEveryStopInEveryPlaceOfABlock) {
    static constexpr char kFillers[] = {'a', '7', '\t', '\x01', '\x1F', ' ',
                                        '!', '"', ',',  '\x80', '\xE9', '\xFF'};
    static constexpr std::string_view kStops[] = {",",    "\"",   "\r",   "\n",
                                                  "\r\n", "\0"sv, "\x1A", ""};
    std::mt19937_64 random(8);
    for (const bool quoted : {false, true}) {
        for (const std::string_view stop : kStops) {
            for (std::size_t length = 0; length <= 40; ++length) {
                for (int draw = 0; draw < 24; ++draw) {
                    std::string bytes = quoted ? "\"a" : "a";
                    for (std::size_t n = 0; n < length; ++n) {
                        const char filler = kFillers[random() % std::size(kFillers)];
                        // Half the runs reach the stop placed after them.
                        const bool endsItem = filler == (quoted ? '"' : ',');
                        bytes += endsItem && draw % 4 < 2 ? '\t' : filler;
                    }
                    bytes += stop;
                    bytes += draw % 2 ? "b,c" : "";
                    ItemReader reader(bytes);
                    ASSERT_EQ(CutItems(reader), ReferenceItems(bytes).All()) << Escaped(bytes);
                }
            }
        }
    }
}

// AtEnd looks at the character at hand before it peeks; what it says after every item is what
// is left by the byte rules, from memory and from a file whose read chunk ends in that place.
TEST(ItemReaderFastPaths, AtEndAgreesWithWhatIsLeftToRead) {
    static constexpr std::string_view kTexts[] = {
        "",          "a",          "a,",        "a\r",       "a\r\n",      "a\n",         "a\x1A",
        "a,\x1A",    "a\r\n\x1A",  "a \x1A",    "\x1A",      " ",          "\t\x1A",      "\"q\"",
        "\"q\"  ",   "\"q\" ,",    "\"q\"\x1A", "\"q\" \x1A", "\"q\",\x1A", "\"q",         "a,b",
        "a\0b"sv,    "a\0\x1A"sv,  "a,,",       "\"q\"x",    "\"q\" \r\n",  "{\r\n}\r\n",
    };
    const auto check = [](ItemReader& reader, std::string_view bytes) {
        ReferenceItems reference(bytes);
        do {
            const Item item = reference.Next();
            ASSERT_EQ(std::string(reader.Next()), item.text);
            ASSERT_EQ(reader.AtEnd(), !reference.More());
        } while (reference.More());
    };
    testing::ScratchFolder dir;
    const std::string path = dir.File("at_end.map");
    for (const std::string_view text : kTexts) {
        SCOPED_TRACE(Escaped(text));
        ItemReader fromMemory(text);
        check(fromMemory, text);
        for (std::size_t shift = 0; shift < 4; ++shift) {
            std::string bytes = testing::Repeat("abc,\r\n", ItemReader::kChunkSize / 6);
            bytes.resize(ItemReader::kChunkSize - shift, ',');
            bytes += text;
            testing::WriteBytes(path, bytes);
            const ReadableFile opened(path);
            ASSERT_TRUE(opened.IsOpen());
            ItemReader fromFile(opened);
            check(fromFile, bytes);
        }
    }
}

// ---- Plane lines ---------------------------------------------------------------------------

// The plane line word by word: SplitWords on the line up to its first zero byte, then each word
// by its position through ParseNumber and the conversion of its member.
PlaneRecord ReferencePlane(std::string_view line) {
    PlaneRecord plane;
    std::string split(line.substr(0, line.find('\0')));
    const std::int32_t count = SplitWords(split);
    WordCursor words(split);
    for (std::int32_t index = 0; index < count && index < 18; ++index) {
        const std::string_view word = words.Next();
        const double number = ParseNumber(word);
        const std::int16_t coordinate = RoundToInt16(number);
        if (index < 9) {
            Point16& point = plane.points[index / 3];
            (index % 3 == 0 ? point.x : index % 3 == 1 ? point.y : point.z) = coordinate;
        } else if (index == 9) {
            std::string lower(word);
            for (char& c : lower) {
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            }
            StoreText(plane.texture, lower);
        } else if (index == 10) {
            plane.xOffset = coordinate;
        } else if (index == 11) {
            plane.yOffset = coordinate;
        } else if (index == 12) {
            plane.rotation = RotationAtLeastZero(ToSingle(number));
        } else if (index == 13) {
            plane.xScale = ToSingle(number);
        } else if (index == 14) {
            plane.yScale = ToSingle(number);
        } else {
            const auto flags = static_cast<std::uint32_t>(RoundToInt64(number));
            (index == 15 ? plane.contents : index == 16 ? plane.surfaceFlags : plane.value) = flags;
        }
    }
    return plane;
}

// Equal member by member, the singles bit for bit (so -0 and NaN count too).
::testing::AssertionResult SameBits(const PlaneRecord& actual, const PlaneRecord& expected) {
    const auto bits = [](float value) { return std::bit_cast<std::uint32_t>(value); };
    const bool samePoints = actual.points[0] == expected.points[0] &&
                            actual.points[1] == expected.points[1] &&
                            actual.points[2] == expected.points[2];
    const bool sameSingles = bits(actual.rotation) == bits(expected.rotation) &&
                             bits(actual.xScale) == bits(expected.xScale) &&
                             bits(actual.yScale) == bits(expected.yScale);
    const bool sameRest =
        actual.texture == expected.texture && actual.xOffset == expected.xOffset &&
        actual.yOffset == expected.yOffset && actual.contents == expected.contents &&
        actual.surfaceFlags == expected.surfaceFlags && actual.value == expected.value;
    if (samePoints && sameSingles && sameRest) return ::testing::AssertionSuccess();
    // Built only for a mismatch, so the many lines that agree cost no formatting.
    std::ostringstream both;
    PrintTo(actual, &both);
    both << " instead of ";
    PrintTo(expected, &both);
    return ::testing::AssertionFailure() << both.str();
}

std::string GeneratedWord(std::mt19937_64& random) {
    // Many of these sit on both sides of a limit: 32767 and 32768 for 16 bits, 4294967295 and
    // 4294967296 for 32 bits, 16777216 and 16777217 for the whole numbers a single holds exactly.
    static constexpr std::string_view kWords[] = {
        "0",
        "-0",
        "1",
        "-1",
        "32767",
        "32768",
        "-32768",
        "-32769",
        "4294967295",
        "4294967296",
        "9223372036854775807",
        "123456789012345",
        "1234567890123456",
        "-123456789012345",
        "16777216",
        "16777217",
        "-16777217",
        "-2147483649",
        "-4294967296",
        "007",
        "0.",
        "5.",
        "-.5",
        "-0.0",
        "1.25",
        "-3200.875000",
        "-2464.000000",
        "0.125",
        "0.12",
        "45.7",
        "359.99",
        "-90",
        "-720",
        "450",
        "1e3",
        "1.5D2",
        "8.5e+9",
        "-8e9",
        "2.5",
        "3.5",
        "-2.5",
        "&H10",
        "&HFFFFFFFF",
        "&o17",
        "&B101",
        "abc",
        "+5",
        "inf",
        "-nan",
        ".",
        "-",
        "1,5",
        "12abc",
        "0x1A",
        "1e",
        "Base/WALL_x",
        "*water",
        "+0button",
        "e1u1/rock7_1",
        "\xC4\xD6",
        "\x01",
        "!",
        "&",
        "#comment",
        "1e400",
        "1e-400",
        "0.1",
        "1.0000001",
    };
    // Three values lie past the table: one gives an overlong word, the other two a random whole
    // number.
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kWords) + 2);
    const std::size_t which = pick(random);
    if (which < std::size(kWords)) return std::string(kWords[which]);
    if (which == std::size(kWords)) return std::string(90, 'T');
    // Reaches past the 16-bit range at both ends, so some coordinates and offsets do not fit.
    std::uniform_int_distribution<std::int32_t> number(-40000, 40000);
    return std::to_string(number(random));
}

std::string GeneratedPlaneLine(std::mt19937_64& random) {
    // The single blank is listed three times to make it the commonest separator. Some entries hold
    // brackets without any blank, so words may be parted by a bracket alone.
    static constexpr std::string_view kSeparators[] = {" ",     " ",  " ", "\t", " ( ",
                                                       " ) ( ", ")(", "(", " )", "  "};
    std::uniform_int_distribution<std::size_t> separator(0, std::size(kSeparators) - 1);
    // Up to 22 words, so lines come out empty, short, complete and with words too many.
    std::uniform_int_distribution<int> words(0, 22);
    std::string line = random() % 2 ? "( " : "";
    for (int n = words(random); n > 0; --n) {
        line += GeneratedWord(random);
        line += kSeparators[separator(random)];
    }
    // Half the length is a valid place even in an empty line, where it is 0.
    if (random() % 100 == 0) line.insert(line.size() / 2, 1, '\0');
    return line;
}

// Of the 100000 lines, 20 are stretched by 5000 characters: ten with blanks, which only part
// words, and ten with the digit 7, which can lengthen a word.
TEST(PlaneLineFastPaths, InPlaceWordsAgreeWithTheWordByWordRule) {
    std::mt19937_64 random(18);
    for (int i = 0; i < 100000; ++i) {
        std::string line = GeneratedPlaneLine(random);
        // Now and then a line longer than the reader's own copy of a line holds.
        if (i % 5000 == 0) line.insert(line.size() / 3, 5000, i % 10000 == 0 ? ' ' : '7');
        PlaneRecord plane;
        ReadPlaneLine(line, plane);
        ASSERT_TRUE(SameBits(plane, ReferencePlane(line))) << Escaped(line);
    }
}

// ---- Writing -------------------------------------------------------------------------------

// The layout appended piece by piece with the number text rules.
std::string ReferenceLayout(const MapData& map) {
    std::string out;
    // The pieces are views, some of them of number texts made in the call itself; those live until
    // the call ends, by which time they have been copied.
    const auto append = [&out](std::initializer_list<std::string_view> pieces) {
        for (const std::string_view piece : pieces) out += piece;
    };
    for (std::uint32_t e = 0; e < map.numEntities; ++e) {
        const EntityRecord& entity = map.entities[e];
        append({"// entity ", UnsignedText(e), "\r\n{\r\n"});
        for (std::uint32_t f = entity.firstField; f < entity.firstField + entity.fieldCount; ++f) {
            const FieldRecord& field = map.fields[f];
            // Trimming only decides whether the field is written: a blank key or value drops it,
            // but a kept field is written with its outer blanks.
            if (Trim(ReadText(field.key)).empty() || Trim(ReadText(field.value)).empty()) continue;
            append({"\"", ReadText(field.key), "\" \"", ReadText(field.value), "\"\r\n"});
        }
        for (std::uint32_t b = entity.firstBrush; b < entity.firstBrush + entity.brushCount; ++b) {
            const BrushRecord& brush = map.brushes[b];
            // Numbered within the entity: with firstBrush 5, brush 7 of the store is written as
            // "// brush 2".
            append({"// brush ", UnsignedText(b - entity.firstBrush), "\r\n{\r\n"});
            for (std::uint32_t p = brush.firstPlane; p < brush.firstPlane + brush.planeCount; ++p) {
                const PlaneRecord& plane = map.planes[p];
                for (const Point16& point : plane.points) {
                    // Each point ends with a blank, so the texture follows the third one without a
                    // separator of its own.
                    append({"( ", IntegerText(point.x), " ", IntegerText(point.y), " ",
                            IntegerText(point.z), " ) "});
                }
                // Unlike keys and values, the texture is written trimmed; a blank one leaves two
                // blanks in a row.
                append({Trim(ReadText(plane.texture)), " ", IntegerText(plane.xOffset), " ",
                        IntegerText(plane.yOffset), " ", SingleText(plane.rotation), " ",
                        SingleText(plane.xScale), " ", SingleText(plane.yScale), " ",
                        UnsignedText(plane.contents), " ", UnsignedText(plane.surfaceFlags), " ",
                        UnsignedText(plane.value), "\r\n"});
            }
            append({"}\r\n"});
        }
        append({"}\r\n"});
    }
    return out;
}

// A store of random records: extreme and ordinary numbers, singles of every kind, keys and
// values and textures of every width, blank ones among them.
void FillGeneratedStore(MapData& map, std::mt19937_64& random) {
    // Gives 0 to limit - 1; the limit must not be 0.
    const auto below = [&](std::uint32_t limit) {
        return static_cast<std::uint32_t>(random() % limit);
    };
    const auto text = [&](std::size_t most) {
        static constexpr std::string_view kPieces[] = {"a",    "B", " ", "base/",
                                                       "\xE9", "_", "7", "  "};
        std::string out;
        // The argument bounds pieces, not characters: text(20) joins 0 to 23 pieces of up to 5
        // characters, so it may be empty or as long as 115.
        for (std::size_t n = below(static_cast<std::uint32_t>(most + 4)); n > 0; --n)
            out += kPieces[below(8)];
        return out;
    };
    const auto single = [&]() {
        static constexpr float kSingles[] = {0.0f,
                                             -0.0f,
                                             1.0f,
                                             0.5f,
                                             0.125f,
                                             45.7f,
                                             359.99f,
                                             270.0f,
                                             -1.0f,
                                             1e7f,
                                             9999999.0f,
                                             1e-5f,
                                             0.0001f,
                                             1e20f,
                                             16777217.0f,
                                             std::numeric_limits<float>::infinity(),
                                             std::numeric_limits<float>::quiet_NaN(),
                                             std::numeric_limits<float>::denorm_min()};
        // Two in three come from the table; the rest are any 32 bits at all, which brings in
        // further NaN patterns and denormals.
        return random() % 3 ? kSingles[below(std::size(kSingles))]
                            : std::bit_cast<float>(static_cast<std::uint32_t>(random()));
    };
    // With at most 40 entities of 4 fields and 3 brushes, and 8 planes a brush, a store needs no
    // more than 160 fields, 120 brushes and 960 planes. Nothing below checks the arrays' room, so
    // larger limits must be held against it.
    map.numEntities = 1 + below(40);
    for (std::uint32_t e = 0; e < map.numEntities; ++e) {
        EntityRecord& entity = map.entities[e];
        // Taken before the entity's fields are added, so the range starts at the first of them;
        // brushes and planes are recorded the same way.
        entity.firstField = static_cast<std::uint16_t>(map.numFields);
        entity.fieldCount = static_cast<std::uint16_t>(below(5));
        for (std::uint32_t f = 0; f < entity.fieldCount; ++f) {
            map.fields[map.numFields++] = testing::Field(text(20), text(60));
        }
        entity.firstBrush = static_cast<std::uint16_t>(map.numBrushes);
        entity.brushCount = static_cast<std::uint16_t>(below(4));
        for (std::uint32_t b = 0; b < entity.brushCount; ++b) {
            BrushRecord& brush = map.brushes[map.numBrushes++];
            brush.firstPlane = static_cast<std::uint16_t>(map.numPlanes);
            brush.planeCount = static_cast<std::uint16_t>(below(9));
            for (std::uint32_t p = 0; p < brush.planeCount; ++p) {
                PlaneRecord& plane = map.planes[map.numPlanes++];
                for (Point16& point : plane.points) {
                    // The first coordinate may be any 16-bit value, the second is 0 to 199, and
                    // the third is always one of the two extremes.
                    point = {static_cast<std::int16_t>(random()),
                             static_cast<std::int16_t>(random() % 200),
                             static_cast<std::int16_t>(below(2) ? -32768 : 32767)};
                }
                StoreText(plane.texture, text(90));
                plane.xOffset = static_cast<std::int16_t>(random());
                plane.yOffset = static_cast<std::int16_t>(below(10));
                plane.rotation = single();
                plane.xScale = single();
                plane.yScale = single();
                plane.contents = static_cast<std::uint32_t>(random());
                // Zero two times in three, otherwise all bits set, which gives the longest number
                // text of ten digits.
                plane.surfaceFlags = below(3) ? 0u : 4294967295u;
                plane.value = below(1000);
            }
        }
    }
}

TEST(MapFormatFastPaths, LineBuffersGiveTheTextOfEveryPieceAppended) {
    std::mt19937_64 random(2);
    MapData map;
    for (int store = 0; store < 300; ++store) {
        // Must come before the filling, which adds fields, brushes and planes at the current
        // counts; otherwise they would pile up from store to store in this one reused map.
        ResetMapData(map);
        FillGeneratedStore(map, random);
        // FormatMap appends to what the text already holds.
        std::string text = "kept ";
        FormatMap(map, text);
        std::string expected = "kept ";
        expected += ReferenceLayout(map);
        ASSERT_EQ(text, expected) << "store " << store;
    }
}

// The texture is written up to its first zero byte, trimmed: textures of every length up to the
// whole field, with blanks where Trim takes them off or keeps them, and with bytes after a zero
// byte that must not be written.
TEST(MapFormatFastPaths, WritesTexturesOfEveryLengthTrimmed) {
    const std::size_t width = sizeof(PlaneRecord::texture);
    MapData map;
    for (std::size_t length = 0; length <= width; ++length) {
        const std::string letters = testing::Repeat("base/wall_", 9).substr(0, length);
        std::string blanks(length, ' ');
        std::string zeroInside = letters;
        if (length > 2) zeroInside[length / 2] = '\0';
        std::string blankFirst = letters;
        std::string blankLast = letters;
        std::string blankInside = letters;
        if (length > 0) {
            blankFirst.front() = ' ';
            blankLast.back() = ' ';
            blankInside[length / 2] = ' ';
        }
        for (const std::string& texture :
             {letters, blanks, zeroInside, blankFirst, blankLast, blankInside}) {
            ResetMapData(map);
            map.numEntities = 1;
            map.entities[0].brushCount = 1;
            map.numBrushes = 1;
            map.brushes[0].planeCount = 1;
            map.numPlanes = 1;
            StoreText(map.planes[0].texture, texture);
            std::string text;
            FormatMap(map, text);
            ASSERT_EQ(text, ReferenceLayout(map)) << Escaped(texture);
        }
    }
}

}  // namespace
}  // namespace pelmory

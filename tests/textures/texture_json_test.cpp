// The JSON texture file reader on its own: which texts give which numbers, and why the others
// are no texture files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "textures/texture_format.h"

namespace pelmory::texture_detail {

// GoogleTest looks for PrintTo in the namespaces of its argument's type, which does not take in an
// unnamed one, so this stands outside it. A dash marks a key the file lacks, to tell it from a key
// that holds 0.
inline void PrintTo(const TextureRead& read, std::ostream* out) {
    *out << "{contents " << (read.hasContents ? std::to_string(read.numbers.contents) : "-") << ", flags "
         << (read.hasSurfaceFlags ? std::to_string(read.numbers.surfaceFlags) : "-") << ", value "
         << (read.hasValue ? std::to_string(read.numbers.value) : "-") << "}";
}

namespace {

// An empty optional is a key the text does not have, which is not the same as a key holding 0.
// Rows fill the three by position, so {{}, 4, {}} means flags alone.
struct Held {
    std::optional<std::uint32_t> contents, flags, value;
};

// Turns the short form of a row into the full result: each has-flag says whether the key was
// there, and an absent key counts as 0.
TextureRead ReadOf(const Held& held) {
    TextureRead read;
    read.hasContents = held.contents.has_value();
    read.hasSurfaceFlags = held.flags.has_value();
    read.hasValue = held.value.has_value();
    read.numbers = {.contents = held.contents.value_or(0), .surfaceFlags = held.flags.value_or(0),
                    .value = held.value.value_or(0)};
    return read;
}

struct TakenRow {
    const char* label;
    std::string text;
    Held held;
};

TEST(JsonTexture, TakesNumbersNamesAndArraysOfThem) {
    // Array items are ORed, not added: [4, 1, 4] gives 5, not 9. Negative numbers keep their
    // 32-bit pattern, so -1 becomes 0xFFFFFFFF, and -2147483648 ORed with 1 becomes 0x80000001.
    // What counts is the value and not its spelling, so 20.0 and 1e3 are whole numbers. An empty
    // array still counts as a key that is present, with the number 0.
    const std::vector<TakenRow> rows = {
        {"all three as numbers", R"({"contents": 1, "flags": 4, "value": 20})", {1, 4, 20}},
        {"no keys at all", "{}", {}},
        {"one key", R"({"flags": 4})", {{}, 4, {}}},
        {"other keys are not ours",
         R"({"animation": "e1u1/sky2", "width": 64, "height": 64, "color": [1, 2, 3], "Flags": "x", "value": 5})",
         {{}, {}, 5}},
        {"a surface name", R"({"flags": "SKY"})", {{}, 0x4, {}}},
        {"a name in any letter case", R"({"flags": "nOdRaW", "contents": "playerclip"})", {0x10000, 0x80, {}}},
        {"an alias", R"({"flags": "scrollx", "contents": "corpse"})", {0x4000000, 0x20000000, {}}},
        {"a name whose value is the top bit", R"({"contents": "PROJECTILE", "flags": "N64_SCROLL_FLIP"})",
         {0x80000000u, 0x80000000u, {}}},
        {"an array of names and numbers ORed", R"({"contents": ["playerclip", 131072, "DETAIL", 1], "flags": [4, 1, 4]})",
         {0x10000 | 0x20000 | 0x8000000 | 1, 5, {}}},
        {"an empty array is 0", R"({"contents": [], "flags": []})", {0, 0, {}}},
        {"the largest 32-bit word", R"({"contents": 4294967295, "flags": 4294967295, "value": 4294967295})",
         {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}},
        {"a negative number within 32 bits is its two's complement",
         R"({"value": -1, "contents": -2147483648, "flags": [-2147483648, 1]})", {0x80000000u, 0x80000001u, 0xFFFFFFFFu}},
        {"a whole number written with a fraction or an exponent", R"({"value": 20.0, "contents": 1e3, "flags": -0.0})",
         {1000, 0, 20}},
        {"blanks, line ends and a byte-order mark around it", "\xEF\xBB\xBF \r\n\t{ \"value\" : 7 }\r\n", {{}, {}, 7}},
        {"a key given twice: the last one", R"({"value": 1, "value": 2})", {{}, {}, 2}},
    };
    for (const TakenRow& row : rows) {
        SCOPED_TRACE(row.label);
        TextureRead read;
        // A leftover from an earlier read: rows without a "value" key expect 0, so a successful
        // read has to replace the whole result and not just the keys it finds.
        read.numbers.value = 99;
        EXPECT_EQ(ReadJsonTexture(row.text, read), "");
        EXPECT_EQ(read, ReadOf(row.held));
    }
}

// The reason is compared as a whole, so a change of wording in the reader needs the same change
// here.
struct RefusedRow {
    const char* label;
    std::string text;
    std::string reason;
};

TEST(JsonTexture, RefusesAnyOtherFormAndSaysWhy) {
    // The accepted range runs from -2147483648 to 4294967295, and the rows on either side step one
    // past it. Names belong to their key: "WATER" is refused for flags and "SKY" for contents.
    // 1e400 is beyond a double, so it already fails as JSON. The long text is 41 characters with
    // its quotes; the reason keeps 37 of them and adds three dots, 40 in all, which drops the
    // closing quote.
    const std::vector<RefusedRow> rows = {
        {"not JSON", "flags 4", "not valid JSON"},
        {"an object not closed", R"({"flags": 4)", "not valid JSON"},
        {"text after the object", R"({"flags": 4} {})", "not valid JSON"},
        {"an empty file", "", "not valid JSON"},
        {"a comment", "{ // sky\n\"flags\": 4}", "not valid JSON"},
        {"a string that is not UTF-8", "{\"animation\": \"\xFF\"}", "not valid JSON"},
        {"a number too large for any", R"({"value": 1e400})", "not valid JSON"},
        {"an array", "[1, 2]", "not a JSON object"},
        {"a number", "4", "not a JSON object"},
        {"a text", R"("SKY")", "not a JSON object"},
        {"null", "null", "not a JSON object"},
        {"a fraction", R"({"flags": 1.5})", R"("flags" holds 1.5, a fraction)"},
        {"a fraction of value", R"({"value": 0.25})", R"("value" holds 0.25, a fraction)"},
        {"a fraction in an array", R"({"contents": [1, 2.5]})", R"("contents" holds 2.5, a fraction)"},
        {"one past the largest word", R"({"value": 4294967296})", R"("value" holds 4294967296, outside 32 bits)"},
        {"one below the least", R"({"value": -2147483649})", R"("value" holds -2147483649, outside 32 bits)"},
        {"far outside", R"({"flags": 18446744073709551616})", R"("flags" holds 1.8446744073709552e+19, outside 32 bits)"},
        {"a name that is none", R"({"flags": "SKYY"})", R"("flags" holds "SKYY", no name of surface flags)"},
        {"a name with its prefix", R"({"flags": "SURF_SKY"})", R"("flags" holds "SURF_SKY", no name of surface flags)"},
        {"a contents name as surface flags", R"({"flags": "WATER"})", R"("flags" holds "WATER", no name of surface flags)"},
        {"a surface name as contents", R"({"contents": "SKY"})", R"("contents" holds "SKY", no name of contents)"},
        {"a number as text", R"({"contents": "1"})", R"("contents" holds "1", no name of contents)"},
        {"a name with blanks", R"({"flags": " SKY"})", R"("flags" holds " SKY", no name of surface flags)"},
        {"a name as value", R"({"value": "SKY"})", R"("value" holds "SKY", not a whole number)"},
        {"an array as value", R"({"value": [1]})", R"("value" holds [1], not a whole number)"},
        {"true", R"({"flags": true})", R"("flags" holds true, neither a number nor a name of surface flags)"},
        {"null as a key's value", R"({"contents": null})", R"("contents" holds null, neither a number nor a name of contents)"},
        {"an object", R"({"flags": {"a": 1}})", R"("flags" holds {"a":1}, neither a number nor a name of surface flags)"},
        {"an array within the array", R"({"flags": [1, [2]]})", R"("flags" holds [2], an array within the array)"},
        {"a long text is cut short", R"({"flags": "SKY SKY SKY SKY SKY SKY SKY SKY SKY SKY"})",
         R"("flags" holds "SKY SKY SKY SKY SKY SKY SKY SKY SKY ..., no name of surface flags)"},
        {"a bad key after good ones", R"({"contents": 1, "value": 1, "flags": 0.5})", R"("flags" holds 0.5, a fraction)"},
    };
    for (const RefusedRow& row : rows) {
        SCOPED_TRACE(row.label);
        TextureRead read;
        read.numbers.value = 99;
        EXPECT_EQ(ReadJsonTexture(row.text, read), row.reason);
        // A refusal must leave the caller's result as it was, with the 99 still there and no key
        // marked as present. The last row shows why this matters: contents and value are good, but
        // the bad flags refuse them too, so nothing may be handed over before every key has
        // passed.
        EXPECT_EQ(read, TextureRead{.numbers = {.value = 99}}) << "a refused file gave numbers";
    }
}

// 64 KiB is read, whatever fills it; a byte more is not.
TEST(JsonTexture, ReadsUpTo64KiB) {
    // Blanks after the object are valid JSON, so the padding changes nothing but the size, and
    // 65536 bytes are exactly 64 KiB.
    std::string text = R"({"value": 3})";
    text.resize(65536, ' ');
    TextureRead read;
    EXPECT_EQ(ReadJsonTexture(text, read), "");
    EXPECT_EQ(read, ReadOf({{}, {}, 3}));
    text.push_back(' ');
    // The text would still parse at 65537 bytes; the size alone refuses it, with a reason of its
    // own.
    EXPECT_EQ(ReadJsonTexture(text, read), "larger than 64 KiB");
}

// Nesting as deep as 64 KiB allows is read without running out of stack.
TEST(JsonTexture, ReadsDeepNestingInOtherKeys) {
    std::string text = R"({"animation": )";
    // 60000 brackets and 27 other characters stay below the limit of 65536. The key is ignored,
    // yet its value has to be parsed to reach "value" behind it, so a parser that recursed once
    // per bracket would go 30000 calls deep.
    text += std::string(30000, '[') + std::string(30000, ']') + R"(, "value": 1})";
    TextureRead read;
    EXPECT_EQ(ReadJsonTexture(text, read), "");
    EXPECT_EQ(read, ReadOf({{}, {}, 1}));
    // Arrays that are never closed must end in the ordinary refusal too, at a depth of 40000.
    EXPECT_EQ(ReadJsonTexture(std::string(40000, '['), read), "not valid JSON");
}

}  // namespace
}  // namespace pelmory::texture_detail

// Substituting "#DEFINE" names into directive text: order, restart, passes and the bounds that
// end self-referential and cyclic definitions.
#include "material_test_support.h"

namespace pelmory {
namespace {

// Runs ExpandDefines on short texts with small definition tables and compares the whole resulting
// text. Table turns pairs of strings into the fixed-width entries that expansion works on, and
// Expanded expands a copy of the text and gives it back. The row test covers the order of
// replacements and the trimming; the tests after it use definitions that would never settle, or
// very long texts, to show which bound ends the work and what text is left.
struct Definition {
    std::string name;
    std::string value;
};

std::vector<DefineEntry> Table(const std::vector<Definition>& definitions) {
    std::vector<DefineEntry> defines;
    for (const Definition& definition : definitions) {
        DefineEntry entry;
        StoreText(entry.name, definition.name);
        // StoreText cuts a name to 32 characters and a value to 64, so the rows with longer ones
        // test the cut text. Entries keep the order given, which decides the result.
        StoreText(entry.value, definition.value);
        defines.push_back(entry);
    }
    return defines;
}

std::string Expanded(std::string text, const std::vector<Definition>& definitions) {
    // Expansion edits the text in place, hence the copy. Its result, which tells whether a bound
    // stopped it, is not looked at here.
    ExpandDefines(text, Table(definitions));
    return text;
}

struct ExpansionRow {
    const char* label;
    std::vector<Definition> definitions;
    std::string text;
    std::string expected;
};

TEST(DefineExpansion, SubstitutesByCharactersInTableOrder) {
    // 40 characters, so the 8 past the cut are not part of the searched name and stay behind the
    // inserted "|1".
    const std::string name40 = "N123456789012345678901234567890123456789";
    // In the restart row "aabb" becomes "aab", and the same entry then finds "ab" again and leaves
    // "aa". Going on behind the inserted text would miss that and let the second entry turn "aab"
    // into "X". The row with zero bytes gives its length, since a plain literal would end at the
    // first of them.
    const ExpansionRow rows[] = {
        {"an empty table only trims", {}, "  x/  |1  ", "x/  |1"},
        {"trailing zero bytes are trimmed", {}, std::string("x/ 1\0\0", 6), "x/ 1"},
        {"tabs are not trimmed", {}, "\tx/ 1\t", "\tx/ 1\t"},
        {"inside a longer word", {{"WATER", "|32"}}, "x/ WATERY", "x/ |32Y"},
        {"every occurrence", {{"W", "|1"}}, "W x/ W W", "|1 x/ |1 |1"},
        {"case-sensitive", {{"WATER", "|32"}}, "x/ water", "x/ water"},
        {"an empty value deletes, the blanks stay", {{"A", ""}}, "A x/ A 1 A", "x/  1"},
        {"an earlier entry applies inside a later name",
         {{"LAVA", "|8"}, {"|8FALL", "|16"}},
         "x/ LAVAFALL",
         "x/ |16"},
        {"a later entry resolved in the next pass", {{"AB", "|1"}, {"Q", "A"}}, "QB", "|1"},
        {"a chain resolved within one pass", {{"A", "B"}, {"B", "|4"}}, "x/ A", "x/ |4"},
        {"the search restarts at the first character", {{"ab", "a"}, {"aab", "X"}}, "aabb", "aa"},
        {"an occurrence formed where inserted text meets the rest", {{"Q", "A"}, {"AB", "|2"}}, "QB", "|2"},
        {"a name whose bytes were nowhere comes back in a later pass",
         {{"QZ", "|1"}, {"Y", "Q"}, {"X", "YZ"}},
         "x/ X",
         "x/ |1"},
        {"a target word can be changed", {{"surf", "X"}}, "x/ :surf 1", "x/ :X 1"},
        {"names and values are used trimmed", {{"A", "  |1  "}}, "x/ A", "x/ |1"},
        {"an empty name is never found", {{"", "|1"}, {"  ", "|2"}}, "x/ 5", "x/ 5"},
        {"a name is searched as cut to 32 characters",
         {{name40, "|1"}},
         "x/ " + name40,
         "x/ |1" + name40.substr(32)},
        {"a value is inserted as cut to 64 characters",
         {{"V", std::string(70, '1')}},
         "x/ V",
         "x/ " + std::string(64, '1')},
        {"the result is trimmed after expansion", {{"A", " "}}, "A x/ 1A", "x/ 1"},
    };
    for (const ExpansionRow& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(Expanded(row.text, row.definitions), row.expected);
    }
}

TEST(DefineExpansion, SelfReferenceStopsAfter1024Replacements) {
    // Each replacement adds one "x" and one "y" around the name. The text ends at 2049 bytes, far
    // below the length bound, so the count alone stops it.
    const std::string expected = std::string(1024, 'x') + "A" + std::string(1024, 'y');
    EXPECT_EQ(Expanded("A", {{"A", "xAy"}}), expected);
}

TEST(DefineExpansion, ValueThatHoldsItsNameTwiceStopsOnceTheTextPasses16384Bytes) {
    // Every replacement adds 63 characters: after 260 the text is 16381 bytes, after 261 it is
    // past the bound and expansion stops there.
    EXPECT_EQ(Expanded("A", {{"A", std::string(64, 'A')}}), std::string(1 + 63 * 261, 'A'));
}

TEST(DefineExpansion, CycleBetweenTwoNamesEnds) {
    // Each pass doubles the text; every replacement adds one character.
    const std::string text = Expanded("A", {{"A", "BB"}, {"B", "AA"}});
    // The text starts with one character, so its size shows that the whole budget was used.
    EXPECT_EQ(text.size(), 1u + kMaxReplacements);
    EXPECT_EQ(text.find_first_not_of("AB"), std::string::npos);
}

// Odd replacements leave "ab" and even ones "Xb", so the 1024th leaves "Xb".
TEST(DefineExpansion, CycleAcrossPassesEnds) {
    // "Xb" becomes "ab" by the second entry, which the first entry turns back into "Xb" in the
    // next pass: two replacements a pass, never a pass without change.
    EXPECT_EQ(Expanded("Xb", {{"ab", "Xb"}, {"X", "a"}}), "Xb");
}

TEST(DefineExpansion, LongTextStopsAtTheFirstReplacementThatGrowsIt) {
    // The text is past the length bound before anything is replaced. The bound is tested after a
    // replacement that grows the text, so exactly one is made.
    const std::string tail(20000, '.');
    EXPECT_EQ(Expanded("A" + tail, {{"A", "xAy"}}), "xAy" + tail);
}

TEST(DefineExpansion, LongTextThatShrinksKeepsExpanding) {
    std::string text(20000, '.');
    // 500 names stay under the 1024 replacements allowed, so the count cannot end this early. The
    // 19500 bytes left are still past the length bound, which a shrinking replacement does not
    // test.
    for (int i = 0; i < 500; ++i) text[static_cast<std::size_t>(i) * 7] = 'D';
    std::string expected = text;
    std::erase(expected, 'D');
    EXPECT_EQ(Expanded(text, {{"D", ""}}), expected);
}

}  // namespace
}  // namespace pelmory

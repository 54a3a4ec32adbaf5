/*
 * Checks the warning lines for material files, for data the fixed layout loses, and for maps whose
 * reading stopped, along with the ceiling on how many files' warnings are shown. The tests fill in
 * by hand the notes that a reader would leave, print them into a string stream and compare the
 * wording. The return values are checked too, since they tell the caller whether, or how many,
 * problems were found, which can be more than were printed.
 */
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/warnings.h"
#include "material/material.h"

namespace pelmory {
namespace {

struct MaterialWarningRow {
    const char* label;
    MaterialProblem problem;
    std::uint64_t line;
    const char* detail;
    std::uint32_t count;
    std::uint8_t code;
    const char* warning;
};

TEST(Warnings, SayWhatAMaterialLineIsReadAs) {
    using Problem = MaterialProblem;
    // The code holds the operation and, as an added bit, its target: without kTargetContents the
    // wording names the surface flags. The count is the number that was read, so "|0x10g" carries
    // 16, the value of 0x10 before the stray "g".
    const std::vector<MaterialWarningRow> rows = {
        {"a word without a number sets 0", Problem::NoNumber, 3, "LAVA", 0, kModeSet,
         "q2.txt:3: warning: operation \"LAVA\" holds no number: it is read as \"set the surface flags to 0\""},
        {"after :cont it is the contents", Problem::NoNumber, 3, "x", 0, kModeSet | kTargetContents,
         "q2.txt:3: warning: operation \"x\" holds no number: it is read as \"set the contents to 0\""},
        {"a bare sign changes nothing", Problem::NoNumber, 4, "~", 0, kModeAndNot,
         "q2.txt:4: warning: operation \"~\" holds no number: it is read as \"clear no bits of the surface flags, "
         "which changes nothing\""},
        {"a switch in upper case", Problem::NoNumber, 5, ":CONT", 0, kModeSet,
         "q2.txt:5: warning: \":CONT\" is not the switch \":cont\" (switches are lower case): it is read as an "
         "operation that holds no number, \"set the surface flags to 0\""},
        {"text after a number", Problem::TextAfterNumber, 6, "|0x10g", 16, kModeOr | kTargetContents,
         "q2.txt:6: warning: operation \"|0x10g\" has text after its number, which is ignored: it is read as "
         "\"or 16 into the contents\""},
        {"a file not read has no line", Problem::FileSkipped, 0, "read-only", 0, 0,
         "q2.txt: warning: material file not read: read-only"},
        {"the rest in the report's words", Problem::PrefixWithoutSlash, 7, "e1u1", 0, 0,
         "q2.txt:7: warning: prefix \"e1u1\" does not end in \"/\" and never matches a texture"},
    };
    for (const MaterialWarningRow& row : rows) {
        SCOPED_TRACE(row.label);
        std::ostringstream errors;
        const MaterialNote note{row.problem, row.line, row.detail, row.count, row.code};
        EXPECT_EQ(PrintMaterialWarnings(errors, "q2.txt", {note}, false), 1u);
        EXPECT_EQ(errors.str(), std::string(row.warning) + "\r\n");
    }
}

// The last argument tells whether a missing file may go unmentioned. The same note gives no output
// and a count of 0 with true, and one warning with false.
TEST(Warnings, LeaveAnAbsentDefaultFileUnsaidAndCountWhatIsBeyondTheFirstFive) {
    const MaterialNote absent{MaterialProblem::FileSkipped, 0, "not found"};
    std::ostringstream quiet;
    EXPECT_EQ(PrintMaterialWarnings(quiet, "default.txt", {absent}, true), 0u);
    EXPECT_EQ(quiet.str(), "");
    std::ostringstream named;
    EXPECT_EQ(PrintMaterialWarnings(named, "mnie.txt", {absent}, false), 1u);
    EXPECT_EQ(named.str(), "mnie.txt: warning: material file not read: not found\r\n");

    std::vector<MaterialNote> many;
    for (std::uint64_t line = 1; line <= 8; ++line) many.push_back({MaterialProblem::UpperCase, line, "Lava"});
    std::ostringstream errors;
    EXPECT_EQ(PrintMaterialWarnings(errors, "q2.txt", many, false), 8u);
    const std::string text = errors.str();
    EXPECT_NE(text.find("q2.txt:5: warning:"), std::string::npos);
    EXPECT_EQ(text.find("q2.txt:6: warning:"), std::string::npos);
    EXPECT_TRUE(text.ends_with(
        "q2.txt: warning: 3 more problems in this file, not shown (pelmory --report lists them all)\r\n"));
}

TEST(Warnings, NameWhatTheFixedLayoutLosesInOneLine) {
    std::ostringstream none;
    // With nothing lost the function returns false and leaves the stream untouched, so a map
    // without losses adds no line.
    EXPECT_FALSE(PrintLossWarning(none, "hall.map", ReadNotes{}, 0, {"."}));
    EXPECT_EQ(none.str(), "");

    ReadNotes notes;
    // What the reader keeps of six cut keys, two of them the same.
    for (int key = 0; key < 6; ++key) notes.keyCut.Add(4);
    // The counts add up to the six cuts above: 2 + 1 + 1 + 1 + 1. The warning names the first
    // three keys, and its "2 more" counts the remaining names, not cuts.
    notes.cutKeys = {{"_light_channel_mask", 2}, {"shadowlightradius", 1}, {"_another_long_key", 1},
                     {"_fourth_long_key_", 1}, {"_fifth_long_key__", 1}};
    notes.valueCut.Add(9);
    notes.cutValues = {{"start_items", 1}};
    // Only the first number, the count of rounded values, appears in the expected text.
    notes.rounded = {157813, 20};
    std::ostringstream errors;
    // The 2 is the number of faces without numbers and "." the folder searched for their textures;
    // both are quoted in the warning.
    EXPECT_TRUE(PrintLossWarning(errors, "maps/longyd.map", notes, 2, {"."}));
    EXPECT_EQ(errors.str(),
              "maps/longyd.map: warning: the fixed layout loses data of this map: 6 keys cut to 16 characters: "
              "\"_light_channel_mask\" (2 times), \"shadowlightradius\", \"_another_long_key\" and 2 more; "
              "1 value cut to 48 characters, of \"start_items\"; 157813 face points or offsets rounded to whole "
              "numbers; 2 faces without numbers written as 0 0 0, with no texture file in \".\", lose the flags "
              "their texture gives them when compiled (--textures=FOLDER names the game folder); "
              "--preserve keeps it\r\n");
}

// The first line gives the place and the reason for the stop, and the reason follows the
// ReadResult. A second line is added only when the notes hold a brace with text beside it, since
// that may be the cause far above the stop.
TEST(Warnings, PointToWhereReadingStoppedAndToTheBraceThatCausedIt) {
    ReadNotes notes;
    notes.stopLine = 383;
    std::ostringstream plain;
    PrintReadStopWarning(plain, "mm.map", ReadResult::StructureError, notes);
    EXPECT_EQ(plain.str(), "mm.map:383: error: reading stopped here (an error in the map's structure), so the map "
                           "is not written\r\n");
    notes.braceWithText.Add(16);
    notes.braceWithText.Add(40);
    notes.firstBraceWithText = "{ //brush 0";
    notes.braceWithTextLine = 16;
    std::ostringstream caused;
    PrintReadStopWarning(caused, "mm.map", ReadResult::CapacityReached, notes);
    EXPECT_EQ(caused.str(),
              "mm.map:383: error: reading stopped here (the map holds more than the tool can store), so the map is "
              "not written\r\n"
              "mm.map:16: warning: \"{ //brush 0\" is one item, not a brace: a brace must stand alone on its line "
              "(2 such items in all)\r\n");
}

TEST(WarningCeiling, PassesTheFirstFilesWarningsAndCountsTheRest) {
    std::ostringstream target;
    // The limit counts pieces, not lines, and a flush ends a piece. The two lines of a.map are one
    // piece and b.map is the second, so both pass, while c.map and d.map are held back.
    WarningCeiling ceiling(target, 2, "map", "maps");
    std::ostream& stream = ceiling.Stream();
    stream << "a.map: one\r\na.map: two\r\n" << std::flush;
    stream << std::flush;  // a map without warnings is no piece
    stream << "b.map: one\r\n" << std::flush;
    stream << "c.map: one\r\n" << std::flush;
    stream << "d.map: one\r\n";  // not flushed: Finish takes it
    ceiling.Finish();
    // Checked after Finish, because the unflushed d.map is counted only there; c.map and d.map
    // make 2.
    EXPECT_EQ(ceiling.Hidden(), 2u);
    EXPECT_EQ(target.str(), "a.map: one\r\na.map: two\r\nb.map: one\r\npelmory: the warnings of 2 more maps are not shown\r\n");
}

}  // namespace
}  // namespace pelmory

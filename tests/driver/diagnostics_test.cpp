/*
 * Checks the exact wording and counting of what the driver reports about maps and material files.
 * The first tests fill in notes by hand, turn them into single findings and compare the rendered
 * text. The later ones pass groups of findings through a Diagnostics object into a string stream,
 * then read the stream back as text, JSON lines or annotations. A Diagnostics object keeps a tally
 * over its Write calls, so each case has its own object and stream, and closing lines are looked
 * for only after the last Write.
 */
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "driver/diagnostics.h"
#include "driver/findings.h"
#include "driver/map_findings.h"
#include "material/material.h"

namespace pelmory {
namespace {

// The text lines of the findings, each ended by LF.
std::string TextOf(const Findings& findings) {
    std::string text;
    // Render needs no Diagnostics object, so neither the cap on shown files nor the tally plays a
    // part here, and the LF has to be added by hand.
    for (const Finding& finding : findings) text += Diagnostics::Render(finding, DiagnosticsFormat::Text) + "\n";
    return text;
}

// One note and the line it must become. The five fields from problem to code go into a
// MaterialNote in that order; label only names the row when a check fails.
struct MaterialWarningRow {
    const char* label;
    MaterialProblem problem;
    // 0 stands for no line: the text then goes straight from the file name to the severity, as in
    // "q2.txt: warning:".
    std::uint64_t line;
    const char* detail;
    // The number the message repeats: "|0x10g" is read as hexadecimal 10, so the row holds 16 and
    // the text says "or 16 into the contents".
    std::uint32_t count;
    // A mode, combined with kTargetContents where the operation acts on the contents; without that
    // bit the message speaks of the surface flags.
    std::uint8_t code;
    const char* warning;
};

TEST(Findings, SayWhatAMaterialLineIsReadAs) {
    using Problem = MaterialProblem;
    // The first and fourth rows have the same problem, count and code, and differ only in line and
    // detail. So the detail ":CONT" alone must bring out the wording about switches in lower case.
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
        {"a prefix without a slash", Problem::PrefixWithoutSlash, 7, "e1u1", 0, 0,
         "q2.txt:7: warning: prefix \"e1u1\" does not end in \"/\" and never matches a texture"},
    };
    for (const MaterialWarningRow& row : rows) {
        SCOPED_TRACE(row.label);
        const std::optional<Finding> finding =
            MaterialFinding("q2.txt", MaterialNote{row.problem, row.line, row.detail, row.count, row.code}, false);
        // Stops the test here when there is no finding, since the next line dereferences the
        // optional.
        ASSERT_TRUE(finding.has_value());
        EXPECT_EQ(TextOf({*finding}), std::string(row.warning) + "\n");
    }
}

// The last argument of MaterialFinding decides: the same note gives no finding with true and a
// warning with false, so a file that was named is still reported when it is absent.
TEST(Findings, LeaveAnAbsentDefaultFileUnsaid) {
    const MaterialNote absent{MaterialProblem::FileSkipped, 0, "not found"};
    EXPECT_FALSE(MaterialFinding("default.txt", absent, true).has_value());
    const std::optional<Finding> named = MaterialFinding("mnie.txt", absent, false);
    ASSERT_TRUE(named.has_value());
    EXPECT_EQ(TextOf({*named}), "mnie.txt: warning: material file not read: not found\n");
}

TEST(Findings, NameWhatTheFixedLayoutLosesInOneFindingAtItsFirstLine) {
    // Notes with nothing lost and no dropped comments must give no finding at all, rather than one
    // with an empty list.
    EXPECT_FALSE(FixedLayoutLossFinding("hall.map", ReadNotes{}, 0).has_value());

    ReadNotes notes;
    // What the reader keeps of six cut keys, two of them the same.
    for (int key = 0; key < 6; ++key) notes.keyCut.Add(4);
    // The counts add up to the six cut keys (2 + 1 + 1 + 1 + 1). The message shows the first three
    // names, and its "2 more" counts the remaining names, not cuts.
    notes.cutKeys = {{"_light_channel_mask", 2}, {"shadowlightradius", 1}, {"_another_long_key", 1},
                     {"_fourth_long_key_", 1}, {"_fifth_long_key__", 1}};
    notes.valueCut.Add(9);
    notes.cutValues = {{"start_items", 1}};
    notes.rounded = {157813, 20};
    const std::optional<Finding> loss = FixedLayoutLossFinding("maps/longyd.map", notes, 2);
    ASSERT_TRUE(loss.has_value());
    EXPECT_EQ(TextOf({*loss}),
              "maps/longyd.map:4: warning: the fixed layout loses data of this map: 6 keys cut to 16 characters: "
              "\"_light_channel_mask\" (2 times), \"shadowlightradius\", \"_another_long_key\" and 2 more; "
              "1 value cut to 48 characters, of \"start_items\"; 157813 face points or offsets rounded to whole "
              "numbers; 2 comments dropped; --preserve keeps it\n");
}

TEST(Findings, PointToWhereReadingStoppedAndToTheBraceThatCausedIt) {
    ReadNotes notes;
    notes.stopLine = 383;
    Findings plain;
    AddReadStopFindings(plain, "mm.map", ReadResult::StructureError, notes);
    EXPECT_EQ(TextOf(plain), "mm.map:383: error: reading stopped here (an error in the map's structure), so the map "
                             "is not written\n");
    notes.braceWithText.Add(16);
    notes.braceWithText.Add(40);
    notes.firstBraceWithText = "{ //brush 0";
    notes.braceWithTextLine = 16;
    Findings caused;
    AddReadStopFindings(caused, "mm.map", ReadResult::CapacityReached, notes);
    EXPECT_EQ(TextOf(caused),
              "mm.map:383: error: reading stopped here (the map holds more than the tool can store), so the map is "
              "not written\n"
              "mm.map:16: warning: \"{ //brush 0\" is one item, not a brace: a brace must stand alone on its line "
              "(2 such items in all)\n");
}

TEST(Findings, NameTheFirstChangedFaceWithItsNumbersAndFlagNames) {
    // Each triple holds contents, surface flags and a third number, before and then after. The
    // third stays 0 and is not mentioned; 24 is 8 + 16, so two flag names appear.
    const FaceChange water{"e1u1/water4", true, {0, 0, 0}, {32, 24, 0}};
    EXPECT_EQ(TextOf({WouldChangeFinding("a.map", 12, water)}),
              "a.map:12: error: processing would change the map from this line on; the first face whose numbers "
              "change has texture e1u1/water4: contents 0 -> 32 (WATER), surface flags 0 -> 24 (WARP|TRANS33)\n");
    // With false the face's line had no numbers, so there is no "before" to show: the message
    // gives the three numbers to be written, in their order on the line.
    const FaceChange sky{"e1u1/sky1", false, {0, 0, 0}, {0, 4, 0}};
    EXPECT_EQ(TextOf({WouldChangeFinding("a.map", 3, sky)}),
              "a.map:3: error: processing would change the map from this line on; the first face whose numbers "
              "change has texture e1u1/sky1, whose line has no numbers: it is written with 0 4 (SKY) 0\n");
    // Without a face to show, the sentence ends after "from this line on".
    EXPECT_EQ(TextOf({WouldChangeFinding("a.map", 1, std::nullopt)}),
              "a.map:1: error: processing would change the map from this line on\n");
}

// A map's findings as the map loop hands them over: one group per map.
Findings MapGroup(int number) {
    std::string map = "m";
    map += std::to_string(number);
    map += ".map";
    // One warning and one error per map, so that 600 groups must tally as 600 warnings and 600
    // changed maps, in 1200 findings.
    return {{map, 2, Severity::Warning, rule::kMapFixedLayoutLoss, "one"},
            {map, 9, Severity::Error, rule::kMapWouldChange, "two"}};
}

TEST(Diagnostics, TextShowsTheFirstFilesAndSaysHowToSeeTheRest) {
    std::ostringstream errors;
    Diagnostics diagnostics(errors, DiagnosticsFormat::Text);
    for (int map = 0; map < 600; ++map) diagnostics.Write(MapGroup(map), FindingGroup::Map);
    // Ends the group of maps before the stream is read. The number left out depends on all 600
    // writes: 600 - 20 shown = 580.
    diagnostics.FinishGroup(FindingGroup::Map);
    const std::string text = errors.str();
    EXPECT_NE(text.find("m19.map:9: error: two\n"), std::string::npos);
    EXPECT_EQ(text.find("m20.map"), std::string::npos);
    EXPECT_TRUE(text.ends_with("pelmory: the warnings of 580 more maps are not shown (--diagnostics-format=json or "
                               "--diagnostics-format=github shows them all)\n"));
    // Lines end in LF alone on this stream.
    EXPECT_EQ(text.find('\r'), std::string::npos);
    // The tally covers the hidden maps too: the cap limits what is printed, not what is counted.
    EXPECT_EQ(diagnostics.Tally().changed, 600u);
    EXPECT_EQ(diagnostics.Tally().warnings, 600u);

    Findings material;
    // Eight problems in one file go past the limit of five lines per file, which leaves 8 - 5 = 3
    // for the closing line.
    for (std::uint64_t line = 1; line <= 8; ++line)
        material.push_back(*MaterialFinding("q2.txt", {MaterialProblem::UpperCase, line, "Lava"}, false));
    std::ostringstream capped;
    Diagnostics perFile(capped, DiagnosticsFormat::Text);
    perFile.Write(material, FindingGroup::MaterialFile);
    EXPECT_NE(capped.str().find("q2.txt:5: warning:"), std::string::npos);
    EXPECT_EQ(capped.str().find("q2.txt:6: warning:"), std::string::npos);
    // The closing line for a material file is expected right after Write, with no FinishGroup
    // call.
    EXPECT_TRUE(capped.str().ends_with("q2.txt: warning: 3 more problems in this file, not shown (pelmory --report or "
                                       "--diagnostics-format=json lists them all)\n"));
    EXPECT_EQ(perFile.Tally().warnings, 8u);
}

TEST(Diagnostics, JsonLinesReadBackWithEveryFieldAndNoCap) {
    std::ostringstream errors;
    Diagnostics diagnostics(errors, DiagnosticsFormat::Json);
    for (int map = 0; map < 600; ++map) diagnostics.Write(MapGroup(map), FindingGroup::Map);
    // The name holds quotes, which JSON must escape, and the byte 0xff, which is not valid UTF-8.
    // It is written last, so that last holds this record after the loop.
    diagnostics.Write(WouldChangeFinding("odd \"name\"\xff.map", 7, FaceChange{"e1u1/clip", true, {0, 0, 0}, {196608, 128, 0}}));
    diagnostics.FinishGroup(FindingGroup::Map);
    std::istringstream lines(errors.str());
    std::string line;
    std::size_t records = 0;
    nlohmann::json last;
    while (std::getline(lines, line)) {
        // getline removes only the LF, so a CR before it would still be there to see.
        ASSERT_FALSE(line.ends_with('\r'));
        // Parsing each line alone proves that a record never spans lines; text that is not JSON
        // throws and fails the test.
        last = nlohmann::json::parse(line);
        ASSERT_TRUE(last.is_object());
        // The findings of MapGroup are built without facts, yet their records must have the field
        // as well.
        for (const char* field : {"file", "line", "severity", "rule", "message", "facts"})
            EXPECT_TRUE(last.contains(field)) << field;
        ++records;
    }
    // 600 maps with 2 findings each, and the odd one: 1201, so nothing was held back.
    EXPECT_EQ(records, 1201u);
    // The three bytes EF BF BD are U+FFFD, the replacement character, in place of the byte 0xff.
    EXPECT_EQ(last["file"], "odd \"name\"\xef\xbf\xbd.map");
    EXPECT_EQ(last["line"], 7);
    EXPECT_EQ(last["severity"], "error");
    EXPECT_EQ(last["rule"], "map-would-change");
    EXPECT_EQ(last["facts"]["contentsAfter"], 196608);
    EXPECT_EQ(last["facts"]["texture"], "e1u1/clip");
}

// Whether line is a workflow command of the annotation form: "::error", "::warning" or "::notice",
// a blank, properties "key=value" apart by "," (file, line, title; values without ":" and ","),
// then "::" and the message, with no CR or LF anywhere.
bool IsAnnotation(const std::string& line) {
    std::size_t at = 0;
    bool kind = false;
    for (const std::string_view command : {"::error ", "::warning ", "::notice "})
        if (line.starts_with(command)) {
            kind = true;
            at = command.size();
        }
    // The search starts after the command, or it would find the "::" that opens the line.
    const std::size_t end = line.find("::", at);
    if (!kind || end == std::string::npos || line.find_first_of("\r\n") != std::string::npos) return false;
    std::string_view properties(line.data() + at, end - at);
    while (!properties.empty()) {
        const std::string_view property = properties.substr(0, properties.find(','));
        const std::size_t equals = property.find('=');
        if (equals == std::string_view::npos || property.find(':') != std::string_view::npos) return false;
        const std::string_view key = property.substr(0, equals);
        if (key != "file" && key != "line" && key != "title") return false;
        // Drops the property and its comma. The last property has no comma, so size + 1 would go
        // one past the end, and min keeps it within the view.
        properties.remove_prefix(std::min(properties.size(), property.size() + 1));
    }
    return true;
}

TEST(Diagnostics, GithubAnnotatesEveryFindingOnItsLine) {
    std::ostringstream errors;
    Diagnostics diagnostics(errors, DiagnosticsFormat::Github);
    for (int map = 0; map < 600; ++map) diagnostics.Write(MapGroup(map), FindingGroup::Map);
    diagnostics.Write(Finding{"a,b:c.map", 0, Severity::Note, rule::kMaterialsNone, "100% sure\nnext"});
    // An empty file name leaves out the file property as well, so title is the only one.
    diagnostics.Write(Finding{"", 0, Severity::Note, rule::kMaterialsNone, "no file"});
    std::istringstream lines(errors.str());
    std::string line;
    std::vector<std::string> all;
    while (std::getline(lines, line)) {
        EXPECT_TRUE(IsAnnotation(line)) << line;
        all.push_back(line);
    }
    // 600 x 2 + 2 lines. ASSERT, because the fixed indexes below need them all to exist.
    ASSERT_EQ(all.size(), 1202u);
    EXPECT_EQ(all[0], "::warning file=m0.map,line=2,title=map-fixed-layout-loss::one");
    EXPECT_EQ(all[1199], "::error file=m599.map,line=9,title=map-would-change::two");
    EXPECT_EQ(all[1200], "::notice file=a%2Cb%3Ac.map,title=materials-none::100%25 sure%0Anext");
    EXPECT_EQ(all[1201], "::notice title=materials-none::no file");
}

TEST(Diagnostics, TheCheckNamesEveryFileThatFailsAndWhy) {
    std::ostringstream errors;
    Diagnostics diagnostics(errors, DiagnosticsFormat::Text);
    diagnostics.Write({{"q2.txt", 3, Severity::Warning, "material-no-number", "x"}}, FindingGroup::MaterialFile);
    diagnostics.Write({{"a.map", 2, Severity::Warning, rule::kMapFixedLayoutLoss, "one"}, {"a.map", 9, Severity::Error, rule::kMapWouldChange, "two"}}, FindingGroup::Map);
    diagnostics.Write({MapNotFoundFinding("b.map", "not found")}, FindingGroup::Map);
    // A file with nothing but a note does not fail the check: c.map is among the 3 maps but gets
    // no line of its own.
    diagnostics.Write({{"c.map", 0, Severity::Note, "x", "only a note"}}, FindingGroup::Map);
    diagnostics.WriteCheckResult(3);
    const std::string text = errors.str();
    // The sum counts warnings of both groups, one from q2.txt and one from a.map. The files then
    // follow in the order they were written, each with its own reasons.
    EXPECT_TRUE(text.ends_with("pelmory: check failed: 1 map of 3 would change, 1 map not read, 2 warnings\n"
                               "pelmory: check failed for q2.txt: 1 warning\n"
                               "pelmory: check failed for a.map: would change, 1 warning\n"
                               "pelmory: check failed for b.map: not read\n"))
        << text;
    EXPECT_TRUE(diagnostics.Tally().Failed());
}

}  // namespace
}  // namespace pelmory

/*
 * Writes small maps to a scratch folder, reads them and compares the notes and comment counts with
 * the expected ones. Small builder functions fill a ReadNotes with just the members a text should
 * set, so comparing the whole struct also catches a note that should not be there. The table's
 * maps are read both with and without keeping the text, and the notes must agree. A store that is
 * read into a second time is first cleared with ResetMapData.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "map/map.h"
#include "map_test_support.h"

namespace pelmory {

// googletest finds PrintTo through the namespace of its argument, so this must stay outside the
// unnamed namespace below. Moved in there it would not be found, and a failing tally would no
// longer print in this form.
void PrintTo(const NoteTally& tally, std::ostream* out) {
    *out << tally.count << " first at " << tally.firstItem;
}

namespace {

using testing::ScratchFolder;

struct NotesRow {
    const char* label;
    std::string map;
    ReadNotes notes;
};

ReadNotes With(NoteTally ReadNotes::*kind, std::uint32_t count, std::int32_t firstItem) {
    ReadNotes notes;
    notes.*kind = {count, firstItem};
    return notes;
}

// The first item is 2 because the cut field follows the opening brace; key and value together
// count as one item. count can exceed the sum of the kept counts, as only the first five different
// texts are named.
ReadNotes Cut(NoteTally ReadNotes::*kind, std::vector<CutText> ReadNotes::*texts, std::vector<CutText> kept,
              std::uint32_t count) {
    ReadNotes notes = With(kind, count, 2);
    notes.*texts = std::move(kept);
    return notes;
}

ReadNotes SplitComment() {
    // The comment is 3 + 4200 characters long, more than the 4096 an item holds. It is item 3,
    // after two braces; the 107 characters left over become item 4, which is read as a plane line
    // and holds no number.
    ReadNotes notes = With(&ReadNotes::itemSplit, 1, 3);
    notes.noNumber = {1, 4};
    return notes;
}

// A stopLine of 0 means that reading went on. When such a text is the very first item, no entity
// has been opened and reading stops at its line.
ReadNotes BraceWithText(std::string text, std::int32_t item, std::uint64_t line, std::uint64_t stopLine = 0) {
    ReadNotes notes = With(&ReadNotes::braceWithText, 1, item);
    notes.firstBraceWithText = std::move(text);
    notes.braceWithTextLine = line;
    notes.stopLine = stopLine;
    return notes;
}

ReadNotes CtrlZ(std::uint64_t line, std::uint64_t unread) {
    ReadNotes notes;
    notes.ctrlZLine = line;
    notes.unreadBytes = unread;
    return notes;
}

// The mark is the first item's first bytes: no brace, so reading stops at file line 1.
ReadNotes ByteOrderMark() {
    ReadNotes notes;
    notes.byteOrderMark = true;
    notes.stopLine = 1;
    return notes;
}

const std::string kFace = "( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) base/floor 0 0 0 1 1 0 0 0";

TEST(ReadNotes, CountWhatReadingChangedOrLostWithTheFirstItem) {
    // The row of numbers beyond their members counts three: 40000 is past the 32767 of a point,
    // 1e39 past a float, and 4294967296 past 32 bits. Its -1 is not counted, since the trailing
    // numbers may run from -2147483648 to 4294967295, as the row of edges shows.
    const std::vector<NotesRow> rows = {
        {"a clean map", "{\n\"classname\" \"worldspawn\"\n{\n" + kFace + "\n}\n}\n", {}},
        {"fractional points and offsets are rounded",
         "{\n{\n( 0.5 0 0 ) ( 64 0 0 ) ( 0 64 0 ) a/b 0 0 0 1 1\n( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) a/b 1.25 2 0 1 1\n}\n}\n",
         With(&ReadNotes::rounded, 2, 3)},
        {"fractional rotations and scales are not rounding",
         "{\n{\n( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) a/b 0 0 45.5 0.5 0.25\n}\n}\n", {}},
        {"numbers beyond their members", "{\n{\n( 40000 0 0 ) ( 64 0 0 ) ( 0 64 0 ) a/b 0 0 0 1e39 1 4294967296 -1 0\n}\n}\n",
         With(&ReadNotes::outOfRange, 3, 3)},
        // The walk leaves whole numbers its members hold exactly unnoted; these are the edges.
        {"whole numbers at the edges of their members",
         "{\n{\n( 32767 -32768 0 ) ( 64 0 0 ) ( 0 64 0 ) a/b -32768 32767 -99999999 16777217 1 4294967295 -2147483648 0\n}\n}\n",
         {}},
        {"whole numbers just beyond them", "{\n{\n( -32769 0 0 ) ( 64 0 0 ) ( 0 64 0 ) a/b 32768 0 0 1 1 0 -2147483649 0\n}\n}\n",
         With(&ReadNotes::outOfRange, 3, 3)},
        {"words that hold no number", "{\n{\n( x 0 0 ) ( 64 0 0 ) ( 0 64 0 ) a/b 0 0 0 1 1 ? 0 0\n}\n}\n",
         With(&ReadNotes::noNumber, 2, 3)},
        {"a long key", "{\n\"" + std::string(17, 'k') + "\" \"v\"\n}\n",
         Cut(&ReadNotes::keyCut, &ReadNotes::cutKeys, {{std::string(17, 'k'), 1}}, 1)},
        {"a long value, named by its key", "{\n\"k\" \"" + std::string(49, 'v') + "\"\n}\n",
         Cut(&ReadNotes::valueCut, &ReadNotes::cutValues, {{"k", 1}}, 1)},
        {"five different cut keys are named, each with its count; all are counted", "{\n" + [] {
             std::string fields;
             // Eight cut keys of seven kinds: a is named with a count of 2, b to e with 1 each,
             // and f and g appear only in the total of 8.
             for (const char c : std::string("abacdefg")) fields += "\"" + std::string(17, c) + "\" \"v\"\n";
             return fields;
         }() + "}\n",
         Cut(&ReadNotes::keyCut, &ReadNotes::cutKeys,
             {{std::string(17, 'a'), 2}, {std::string(17, 'b'), 1}, {std::string(17, 'c'), 1},
              {std::string(17, 'd'), 1}, {std::string(17, 'e'), 1}},
             8)},
        {"a long texture", "{\n{\n( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) " + std::string(81, 't') + " 0 0 0 1 1\n}\n}\n",
         With(&ReadNotes::textureCut, 1, 3)},
        {"an item split at the length limit, its rest read as a plane line",
         "{\n{\n// " + std::string(4200, 'c') + "\n}\n}\n", SplitComment()},
        {"an item that just fits is not split", "{\n{\n// " + std::string(4093, 'c') + "\n}\n}\n", {}},
        {"braces followed by comments are braces", "{ // e\n{\t// b\n" + kFace + "\n} //\n}\n", {}},
        {"a brace followed by text is one item", "{\n\"k\" \"v\"\n{ x\n}\n}\n", BraceWithText("{ x", 3, 3)},
        {"so is a brace with a comment right after it", "{//x\n", BraceWithText("{//x", 1, 1, 1)},
        {"a Ctrl-Z followed by blanks and line ends", "{\n}\n\x1A \t\r\n\r\n", {}},
        {"a Ctrl-Z followed by text", "{\n}\r\n\r}\x1A\n}\n", CtrlZ(4, 4)},
        {"a Ctrl-Z followed by another", "{\n}\n\x1A\x1A", CtrlZ(3, 2)},
        {"a byte-order mark", "\xEF\xBB\xBF{\n}\n", ByteOrderMark()},
    };
    ScratchFolder directory;
    for (const NotesRow& row : rows) {
        SCOPED_TRACE(row.label);
        const std::string name = directory.File("notes.map");
        testing::WriteBytes(name, row.map);
        MapData map;
        std::ostringstream console;
        ReadNotes notes;
        // The result is not checked, because some rows stop reading early and must still give
        // their notes.
        ReadMap(name, map, console, &notes);
        EXPECT_EQ(notes, row.notes);
        // Reading that keeps the text notes the same from the text in memory.
        MapData kept;
        MapText text;
        ReadNotes keptNotes;
        ReadMap(name, kept, console, &keptNotes, &text);
        EXPECT_EQ(keptNotes, row.notes);
    }
}

// The bytes after a Ctrl-Z are read again for the note, from the file, whatever their length.
TEST(ReadNotes, CountEveryByteNotReadAfterACtrlZ) {
    ScratchFolder directory;
    const std::string name = directory.File("long.map");
    // The x is needed, as blanks and line ends alone after a Ctrl-Z give no note. The tail is 1 +
    // 100000 + 1 + 50000 = 150002 bytes, and all of them count, the blanks after the x too.
    const std::string tail = "\x1A" + std::string(100000, '\n') + "x" + std::string(50000, ' ');
    testing::WriteBytes(name, "{\r\n}\r\n" + tail);
    for (const bool keptText : {false, true}) {
        SCOPED_TRACE(keptText ? "kept text" : "from the file");
        MapData map;
        MapText text;
        std::ostringstream console;
        ReadNotes notes;
        ASSERT_EQ(ReadMap(name, map, console, &notes, keptText ? &text : nullptr), ReadResult::Ok);
        EXPECT_EQ(notes.ctrlZLine, 3u);
        EXPECT_EQ(notes.unreadBytes, tail.size());
    }
}

// Comment items, and comments after braces, which the fixed layout does not keep; a value is
// never a comment, and neither is text after a brace without a blank between.
TEST(ReadNotes, TheStoreCountsTheCommentsOfTheText) {
    ScratchFolder directory;
    const std::string name = directory.File("comments.map");
    // Six comments: the first line, those after the opening brace, after the value and after the
    // brush's closing brace, the bare // and the last line. They are counted even though the read
    // ends in a StructureError.
    testing::WriteBytes(name, "// map\n{ // e 0\n\"k\" \"// v\" // after\n\"{//x\" \"v\"\n{\n  //\n" + kFace +
                                  "\n}\t// b\n}\n// end, of it\n");
    MapData map;
    std::ostringstream console;
    ASSERT_EQ(ReadMap(name, map, console), ReadResult::StructureError);
    EXPECT_EQ(map.comments, 6u);
    EXPECT_EQ(map.layoutComments, 0u);
    ResetMapData(map);
    EXPECT_EQ(map.comments, 0u);
}

// The comment lines the fixed layout writes itself, which its own output holds: a map written
// by the tool holds no other comment.
TEST(ReadNotes, TheStoreCountsTheCommentsTheFixedLayoutWritesItself) {
    ScratchFolder directory;
    const std::string name = directory.File("own.map");
    // Seven comments, three of them in the layout's own form: entity 0, brush 12 and entity 7.
    // Blanks around the comment do not matter, nor does a number that does not fit its place; a
    // missing or malformed number, a missing blank or a capital letter does.
    testing::WriteBytes(name, "// entity 0\n{\n// brush 12\n{\n" + kFace + "\n}\n// brush\n// brush 1a\n"
                              "//brush 2\n// Brush 3\n  // entity 7  \n}\n");
    MapData map;
    std::ostringstream console;
    ASSERT_EQ(ReadMap(name, map, console), ReadResult::Ok);
    EXPECT_EQ(map.comments, 7u);
    EXPECT_EQ(map.layoutComments, 3u);
    std::string written;
    ASSERT_EQ(PrepareFixedLayout(map, written), "");
    testing::WriteBytes(name, written);
    ResetMapData(map);
    ASSERT_EQ(ReadMap(name, map, console), ReadResult::Ok);
    EXPECT_EQ(map.layoutComments, map.comments);
    EXPECT_EQ(map.comments, 2u);
}

TEST(ReadNotes, LeaveTheStoreAsAReadWithoutNotes) {
    ScratchFolder directory;
    const std::string name = directory.File("same.map");
    testing::WriteBytes(name, "{\n\"" + std::string(20, 'k') + "\" \"v\"\n{\n( 0.5 x 0 ) ( 64 0 0 ) ( 0 64 0 ) A/B 0 0 -90 1 1 -1\n}\n}\n");
    MapData plain;
    MapData noted;
    std::ostringstream console;
    ReadNotes notes;
    ASSERT_EQ(ReadMap(name, plain, console), ReadResult::Ok);
    ASSERT_EQ(ReadMap(name, noted, console, &notes), ReadResult::Ok);
    // These show that the map did give notes, so the equal texts below compare a read that noted
    // something with one that was not asked to.
    EXPECT_EQ(notes.rounded.count, 1u);
    EXPECT_EQ(notes.noNumber.count, 1u);
    EXPECT_EQ(notes.keyCut.count, 1u);
    std::string plainText;
    std::string notedText;
    FormatMap(plain, plainText);
    FormatMap(noted, notedText);
    EXPECT_EQ(notedText, plainText);
}

}  // namespace
}  // namespace pelmory

// "/REPLACE" and the ".new" file under real faults: file systems that fill up part-way through
// a write, that are mounted read-only, folders an ordinary user may not write into, links into
// such places. Every run is the real executable on tmpfs file systems made for that run alone
// (see private_mounts.h); a fault must leave every file exactly as it was - the map, its link,
// an earlier ".new" file - with no temporary file beside it, print one "Cannot write" line
// after the map's statistics, and let the run go on with the next map.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fault_maps.h"
#include "file_tree.h"
#include "private_mounts.h"

namespace pelmory::faults {
namespace {

struct FaultRow {
    const char* label;
    Layout layout;
    ToolRun run;
    std::string console;            // standard output, byte for byte
    std::vector<TreeEntry> written;  // what the run adds or replaces; everything else stays as it was
    // When not 0, the first mount must have some room before the run but less than this many
    // bytes, so that the write fails part-way rather than at its first byte.
    std::size_t roomBelow = 0;
    bool materialsRead = false;  // the layout holds a material file that the run reads
};

TreeEntry Written(std::string path, std::string bytes, mode_t mode = 0666 & ~kToolUmask) {
    return {std::move(path), EntryKind::File, mode, std::move(bytes)};
}

// What standard error says beside a console: that no material file was read, when none was,
// and an error for every map that was not read or not written.
std::string ErrorsBeside(const std::string& console, bool materialsRead) {
    std::string errors = materialsRead ? "" : "pelmory: no material file was read, so no material rule changes any face\n";
    constexpr std::string_view kCannot = "Cannot write ";
    for (std::size_t at = console.find(kCannot); at != std::string::npos; at = console.find(kCannot, at + 1)) {
        const std::size_t colon = console.find(": ", at);
        const std::size_t end = console.find("\r\n", at);
        const std::string target = console.substr(at + kCannot.size(), colon - at - kCannot.size());
        const std::string map = target.ends_with(".new") ? target.substr(0, target.size() - 4) : target;
        errors += map + ": error: cannot write " + target + console.substr(colon, end - colon) + "\n";
    }
    constexpr std::string_view kCannotRead = "Cannot read ";
    for (std::size_t at = console.find(kCannotRead); at != std::string::npos; at = console.find(kCannotRead, at + 1)) {
        const std::size_t colon = console.find(": ", at);
        const std::size_t end = console.find("\r\n", at);
        const std::string map = console.substr(at + kCannotRead.size(), colon - at - kCannotRead.size());
        errors += map + ": error: cannot read the map" + console.substr(colon, end - colon) + "\n";
    }
    return errors;
}

void ExpectRows(const std::vector<FaultRow>& rows) {
    for (const FaultRow& row : rows) {
        SCOPED_TRACE(row.label);
        const Outcome outcome = RunInPrivateMounts(row.layout, row.run);
        if (outcome.state == RunState::Skipped) GTEST_SKIP() << outcome.why;
        if (outcome.state != RunState::Ran) {
            ADD_FAILURE() << outcome.why;
            continue;
        }
        if (row.roomBelow != 0) {
            ASSERT_FALSE(outcome.freeBytes.empty());
            EXPECT_GT(outcome.freeBytes[0], 0u) << "the file system must take the start of the write";
            EXPECT_LT(outcome.freeBytes[0], row.roomBelow) << "the file system must fill up during the write";
        }
        EXPECT_EQ(outcome.exitStatus, 0);
        EXPECT_EQ(outcome.signal, 0);
        EXPECT_EQ(outcome.err, ErrorsBeside(row.console, row.materialsRead));
        EXPECT_EQ(outcome.out, row.console);
        Tree expected = outcome.before;
        for (const TreeEntry& entry : row.written) expected = WithEntry(expected, entry);
        EXPECT_EQ(outcome.after, expected);
    }
}

const std::string kNoSpace = "No space left on device";

TEST(RealFaults, DiskFullKeepsEveryFileAndTheRunGoesOn) {
    const MapFixture& big = BigMap();
    const MapFixture& small = SmallMap();
    const std::string earlier = "// an earlier run's text\r\n";
    // Room for the maps, the small map's new text and two pages more: the big map's new text
    // starts to go in and runs out of space. The maps are taken one at a time: on worker threads
    // the small map's text could be written while the big map's temporary file still holds the
    // room, and which of them the full disk refuses would be a matter of timing.
    const Mount tight{"maps", RoomFor({big.text.size(), small.text.size(), small.written.size()}, 2)};
    const std::vector<FaultRow> rows = {
        {"without /REPLACE",
         {{tight}, {File("maps/big.map", big.text), File("maps/small.map", small.text)}},
         {{"--jobs=1", "big.map", "small.map"}, "maps"},
         RunStart() + MapLines("big.map", big) + Line("Cannot write big.map.new: " + kNoSpace) +
             MapLines("small.map", small),
         {Written("maps/small.map.new", small.written)},
         big.written.size()},
        {"with /REPLACE",
         {{tight}, {File("maps/big.map", big.text), File("maps/small.map", small.text)}},
         {{"--jobs=1", "/REPLACE", "big.map", "small.map"}, "maps"},
         RunStart() + MapLines("big.map", big) + Line("Cannot write big.map: " + kNoSpace) +
             MapLines("small.map", small),
         {Written("maps/small.map", small.written)},
         big.written.size()},
        {"an earlier .new file stays as it was",
         {{{"maps", RoomFor({big.text.size(), earlier.size()}, 2)}},
          {File("maps/big.map", big.text), File("maps/big.map.new", earlier)}},
         {{"big.map"}, "maps"},
         RunStart() + MapLines("big.map", big) + Line("Cannot write big.map.new: " + kNoSpace),
         {},
         big.written.size()},
        {"no inode is left for the temporary file",
         {{{"maps", "size=1m,nr_inodes=2"}}, {File("maps/small.map", small.text)}},
         {{"/REPLACE", "small.map"}, "maps"},
         RunStart() + MapLines("small.map", small) + Line("Cannot write small.map: " + kNoSpace),
         {}},
    };
    ExpectRows(rows);
}

// "ulimit -f" below the size of the new text stops the write part-way like a full disk does; the
// kernel then sends SIGXFSZ, whose default action would end the tool in the middle of the write.
TEST(RealFaults, FileSizeLimitPartWayKeepsEveryFileAndTheRunGoesOn) {
    const MapFixture& big = BigMap();
    const MapFixture& small = SmallMap();
    const Layout maps{{{"maps", "size=1m"}},
                      {File("maps/big.map", big.text), File("maps/small.map", small.text)}};
    const std::uint64_t limit = big.text.size();
    const std::vector<FaultRow> rows = {
        {"without /REPLACE", maps, {{"big.map", "small.map"}, "maps", false, limit},
         RunStart() + MapLines("big.map", big) + Line("Cannot write big.map.new: File too large") +
             MapLines("small.map", small),
         {Written("maps/small.map.new", small.written)}},
        {"with /REPLACE", maps, {{"/REPLACE", "big.map", "small.map"}, "maps", false, limit},
         RunStart() + MapLines("big.map", big) + Line("Cannot write big.map: File too large") +
             MapLines("small.map", small),
         {Written("maps/small.map", small.written)}},
    };
    ExpectRows(rows);
}

TEST(RealFaults, ReadOnlyFileSystemKeepsTheMap) {
    const MapFixture& small = SmallMap();
    const Layout frozen{{{"maps", "size=1m", true}}, {File("maps/hall.map", small.text)}};
    const std::vector<FaultRow> rows = {
        {"without /REPLACE", frozen, {{"hall.map"}, "maps"},
         RunStart() + MapLines("hall.map", small) + Line("Cannot write hall.map.new: Read-only file system"),
         {}},
        {"with /REPLACE", frozen, {{"/REPLACE", "hall.map"}, "maps"},
         RunStart() + MapLines("hall.map", small) + Line("Cannot write hall.map: Read-only file system"),
         {}},
    };
    ExpectRows(rows);
}

// Root may write anywhere, so these runs drop to user 65534 once the files are laid out.
TEST(RealFaults, OrdinaryUserDeniedWriteOrReadKeepsTheMap) {
    const MapFixture& small = SmallMap();
    const Layout locked{{}, {Directory("maps", 0755), File("maps/hall.map", small.text)}};
    const std::vector<FaultRow> rows = {
        {"without /REPLACE", locked, {{"hall.map"}, "maps", true},
         RunStart() + MapLines("hall.map", small) + Line("Cannot write hall.map.new: Permission denied"),
         {}},
        {"with /REPLACE", locked, {{"/REPLACE", "hall.map"}, "maps", true},
         RunStart() + MapLines("hall.map", small) + Line("Cannot write hall.map: Permission denied"),
         {}},
        // The temporary file is made and written whole; only the rename over another user's
        // file in a sticky folder is refused, and the temporary file must go again.
        {"a shared sticky folder where the map is another user's",
         {{}, {Directory("shared", 01777), File("shared/hall.map", small.text)}},
         {{"/REPLACE", "hall.map"}, "shared", true},
         RunStart() + MapLines("hall.map", small) + Line("Cannot write hall.map: Operation not permitted"),
         {}},
        {"a map the user may not read is neither read nor written",
         {{}, {Directory("maps", 0777), File("maps/hall.map", small.text, 0600)}},
         {{"/REPLACE", "hall.map"}, "maps", true},
         RunStart() + Line("---- hall.map ----") + Line("Cannot read hall.map: Permission denied"),
         {}},
        {"a folder the user may write into gets the map replaced, its mode kept",
         {{}, {Directory("maps", 0777), File("maps/hall.map", small.text, 0666)}},
         {{"/REPLACE", "hall.map"}, "maps", true},
         RunStart() + MapLines("hall.map", small),
         {Written("maps/hall.map", small.written, 0666)}},
    };
    ExpectRows(rows);
}

// The temporary file belongs beside the file the link names, on that file's file system: made
// beside the link instead, it could never be renamed over the target.
TEST(RealFaults, ReplaceThroughALinkKeepsTheLinkAndItsTarget) {
    const MapFixture& big = BigMap();
    const MapFixture& small = SmallMap();
    const std::vector<FaultRow> rows = {
        {"the target on a file system that fills up",
         {{{"full", RoomFor({big.text.size()}, 1)}},
          {File("full/real.map", big.text), Link("hall.map", "full/real.map")}},
         {{"/REPLACE", "hall.map"}, ""},
         RunStart() + MapLines("hall.map", big) + Line("Cannot write hall.map: " + kNoSpace),
         {},
         big.written.size()},
        {"the target on a read-only file system",
         {{{"frozen", "size=1m", true}},
          {File("frozen/real.map", small.text), Link("hall.map", "frozen/real.map")}},
         {{"/REPLACE", "hall.map"}, ""},
         RunStart() + MapLines("hall.map", small) + Line("Cannot write hall.map: Read-only file system"),
         {}},
        {"the target on another file system with room is replaced",
         {{{"roomy", "size=1m"}},
          {File("roomy/real.map", big.text), Link("hall.map", "roomy/real.map")}},
         {{"/REPLACE", "hall.map"}, ""},
         RunStart() + MapLines("hall.map", big),
         {Written("roomy/real.map", big.written)}},
    };
    ExpectRows(rows);
}

// The second pass reads what the first one wrote, which is now the larger text; its own new
// text no longer fits beside it, and the first pass's result must stay whole.
TEST(RealFaults, SameMapTwiceWithReplaceKeepsTheFirstPassWhenTheSecondRunsOutOfSpace) {
    const MapFixture& big = BigMap();
    const std::vector<FaultRow> rows = {
        {"room for the map and one new text",
         {{{"maps", RoomFor({big.text.size(), big.written.size()}, 1)}},
          {File("maps/once.map", big.text)}},
         {{"/REPLACE", "once.map", "once.map"}, "maps"},
         RunStart() + MapLines("once.map", big) + MapLines("once.map", big) +
             Line("Cannot write once.map: " + kNoSpace),
         {Written("maps/once.map", big.written)}},
    };
    ExpectRows(rows);
}

}  // namespace
}  // namespace pelmory::faults

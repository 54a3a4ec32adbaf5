// The real executable under every address-space limit from below what the program needs to
// start up to what the whole run needs, with one worker and with several: whatever allocation
// fails, the run ends with "Out of memory" and status 0, its console lines up to there are the
// usual ones, every map written is on the console, and every file is either exactly as it was
// or exactly what the whole run makes of it, with no temporary file left. Several workers need
// no more room than one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <future>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "fault_maps.h"
#include "file_tree.h"
#include "limited_run.h"

namespace pelmory::faults {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

constexpr std::uint64_t kKiB = 1024;
constexpr std::uint64_t kMiB = 1024 * kKiB;
constexpr std::uint64_t kLowestLimit = 1 * kMiB;     // below what any program needs to start
constexpr std::uint64_t kCoarseStep = 256 * kKiB;    // while looking for where the sweep begins
constexpr std::uint64_t kHighestLimit = 512 * kMiB;  // far beyond what these runs need
// The sweep usually ends once this much more room in a row gave the whole run.
constexpr std::uint64_t kWholeRunsInARow = 1 * kMiB;
constexpr std::size_t kAtOnce = 4;

const std::string kOutOfMemory = "Out of memory\r\n";

// The step between two limits tried: the row's, or PELMORY_MEMORY_STEP_KIB for a finer sweep.
std::uint64_t StepFor(std::uint64_t rowStep) {
    const char* asked = std::getenv("PELMORY_MEMORY_STEP_KIB");
    return asked && std::atoi(asked) > 0 ? static_cast<std::uint64_t>(std::atoi(asked)) * kKiB : rowStep;
}

TreeEntry File(std::string path, std::string bytes) {
    return {std::move(path), EntryKind::File, 0644, std::move(bytes)};
}

// Groups and definitions to expand, a names line of a few thousand names and short ones.
std::string MaterialText() {
    std::string text = "; materials\r\n#DEFINE SOLID 1\r\n#DEFINE WATER 32\r\n";
    for (int group = 0; group < 40; ++group) {
        text += "#DEFAULT tex" + std::to_string(group) + "/ |SOLID ~WATER\r\n";
        for (int name = 0; name < 50; ++name) text += "wall" + std::to_string(name) + "\r\n";
    }
    text += "#DEFAULT / =WATER\r\nfloor";
    for (int name = 0; name < 5000; ++name) text += " n" + std::to_string(name);
    return text + "\r\n";
}

// A map near the largest the store takes: 5,000 brushes, 30,000 faces of a hundred textures,
// with entities whose fields tidying changes. Run together, two of them need the room of a
// worker's stores twice over.
std::string LargeMap(int number) {
    std::string text = "{\n\"classname\" \"worldspawn\"\n";
    for (int brush = 0; brush < 5000; ++brush) {
        text += "{\n";
        for (int plane = 0; plane < 6; ++plane) {
            text += "( " + std::to_string(brush) + " 0 " + std::to_string(plane) + " ) ( 64 0 0 ) ( 0 64 " +
                    std::to_string(number) + " ) tex" + std::to_string(brush % 40) + "/wall" +
                    std::to_string(plane + brush % 7) + " 0 0 0 1 1 0 0 0\n";
        }
        text += "}\n";
    }
    text += "}\n";
    for (int entity = 0; entity < 300; ++entity)
        text += "{\n\"classname\" \"light\"\n\"angle\" \"-90\"\n\"origin\" \"" + std::to_string(entity) + " 0 0\"\n}\n";
    return text;
}

std::vector<TreeEntry> Layout() {
    std::string tidyMap = "{\n\"classname\" \"worldspawn\"\n\"angle\" \"-90\"\n\"_color\" \"1 0.5 0.25\"\n";
    for (int brush = 0; brush < 200; ++brush) {
        tidyMap += "{\n0 0 0 64 0 0 0 64 0 tex3/wall7 0 0 -45 1 1 0 0 0\n1 2 3 4 5 6 7 8 9 floor 1 2 3 4 5 6 7 8\n}\n";
    }
    tidyMap += "}\n";
    return {File("default.txt", "#DEFAULT tex1/ 7\r\nwall1 wall2\r\n"),
            File("materials.txt", MaterialText()),
            File("big.map", BigMap().text),
            File("tidy.map", tidyMap),
            File("small.map", SmallMap().text),
            File("large1.map", LargeMap(1)),
            File("large2.map", LargeMap(2))};
}

// The warning the material file's "=32" gives, on standard error, whenever it is loaded.
const std::string kMaterialWarning =
    "materials.txt:2044: warning: operation \"=32\" holds no number: it is read as \"set the surface flags to 0\"\n";

// Whether every line of err is one of the lines of errors: a run that stopped early printed the
// warnings of the maps it finished.
bool LinesAmong(const std::string& err, const std::string& errors) {
    std::size_t at = 0;
    while (at < err.size()) {
        const std::size_t end = err.find('\n', at);
        const std::string line = err.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at);
        if (errors.find(line) == std::string::npos) return false;
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return true;
}

struct SweepRow {
    const char* label;
    std::vector<std::string> arguments;  // without the number of workers
    std::vector<std::string> maps;       // the maps named, in order
    std::string targetSuffix;            // what the run appends to a map's name for its target
    std::uint64_t step;                  // between two limits tried
    std::string errors;                  // what the whole run prints on standard error
    // The sweep ends once this much more room in a row gave the whole run.
    std::uint64_t wholeStretch = kWholeRunsInARow;
};

// One limited run in a folder of its own, laid out afresh: what it printed and left there.
struct LimitRun {
    LimitedOutcome outcome;
    Tree found;
};

LimitRun RunUnder(const ScratchFolder& folder, const std::vector<TreeEntry>& layout,
                  const std::vector<std::string>& arguments, std::uint64_t limit) {
    folder.Lay(layout);
    LimitRun run{RunLimited({arguments, folder.Path(), limit}), {}};
    run.found = SnapshotTree(folder.Path());
    return run;
}

// A limit a coarse step below the first one under which the program starts at all, where the
// sweep begins.
std::uint64_t SweepStart(const ScratchFolder& folder, const std::vector<TreeEntry>& layout,
                         const std::vector<std::string>& arguments) {
    for (std::uint64_t limit = kLowestLimit; limit <= kHighestLimit; limit += kCoarseStep) {
        if (!LoaderFailed(RunUnder(folder, layout, arguments, limit).outcome)) {
            return limit == kLowestLimit ? limit : limit - kCoarseStep;
        }
    }
    return kHighestLimit;
}

std::string Header(const std::string& map) { return "---- " + map + " ----\r\n"; }

// Whether text is made of whole lines from the start of usual.
bool LinesStarting(const std::string& usual, const std::string& text) {
    return usual.starts_with(text) && (text.empty() || text.ends_with("\r\n"));
}

// The console of a run that ran out of memory, up to "Out of memory", against the usual one:
// the usual lines up to where it stopped, where several workers ran maps at once also those
// of later maps that were running then, each map's lines whole or up to where it ran out, in
// map order. Returns what is wrong, or nothing; shown gets the maps whose lines are there.
std::string CheckStoppedConsole(const std::string& usual, const std::string& stopped,
                                const std::vector<std::string>& maps, std::vector<bool>& shown) {
    std::vector<std::size_t> usualStarts, stoppedStarts;
    shown.assign(maps.size(), false);
    for (std::size_t i = 0; i < maps.size(); ++i) {
        usualStarts.push_back(usual.find(Header(maps[i])));
        stoppedStarts.push_back(stopped.find(Header(maps[i])));
        shown[i] = stoppedStarts[i] != std::string::npos;
    }
    std::size_t end = stopped.size();
    std::size_t firstShown = stopped.size();
    for (std::size_t i = maps.size(); i-- > 0;) {
        if (!shown[i]) continue;
        if (stoppedStarts[i] > end) return maps[i] + " is out of map order";
        const std::string part = stopped.substr(stoppedStarts[i], end - stoppedStarts[i]);
        const std::size_t usualEnd = i + 1 < maps.size() ? usualStarts[i + 1] : usual.size();
        if (!LinesStarting(usual.substr(usualStarts[i], usualEnd - usualStarts[i]), part))
            return "not the start of the usual lines of " + maps[i] + ": " + part;
        end = firstShown = stoppedStarts[i];
    }
    const std::string before = stopped.substr(0, firstShown);
    if (firstShown < stopped.size() ? before != usual.substr(0, usualStarts[0]) : !LinesStarting(usual, before))
        return "not the start of the usual lines: " + before;
    return "";
}

// What one sweep of limits found.
struct SweepFigures {
    std::uint64_t runs = 0, loaderFailures = 0, outOfMemory = 0;
    std::uint64_t sweepStart = 0, firstStart = 0, firstWhole = 0, lastOutOfMemory = 0;
    std::size_t stops = 0;  // the different console texts of runs that ran out of memory
};

// Every limit from below where the program starts up to a stretch of whole runs: whatever
// allocation fails, the run ends with "Out of memory" and status 0, its console lines up to
// there are the usual ones, every map written is on the console, and every file is either
// exactly as it was or exactly what the whole run makes of it, with no temporary file left.
SweepFigures Sweep(const SweepRow& row, const std::vector<std::string>& arguments,
                   const std::vector<ScratchFolder>& folders, const std::vector<TreeEntry>& layout, bool oneWorker) {
    SweepFigures figures;
    const std::uint64_t step = StepFor(row.step);
    folders[0].Lay(layout);
    const Tree before = SnapshotTree(folders[0].Path());
    const LimitRun whole = RunUnder(folders[0], layout, arguments, 0);
    EXPECT_TRUE(whole.outcome.started) << whole.outcome.why;
    EXPECT_EQ(whole.outcome.exitStatus, 0);
    EXPECT_EQ(whole.outcome.err, row.errors);
    EXPECT_EQ(whole.outcome.out.find("Out of memory"), std::string::npos);
    const Tree& after = whole.found;
    EXPECT_NE(before, after) << "the run must write something";
    if (::testing::Test::HasFailure()) return figures;
    const std::string& usual = whole.outcome.out;

    std::uint64_t wholeInARow = 0;
    figures.sweepStart = SweepStart(folders[0], layout, arguments);
    std::uint64_t limit = figures.sweepStart;
    std::set<std::string> stops;
    while (limit <= kHighestLimit && wholeInARow < row.wholeStretch) {
        std::vector<std::future<LimitRun>> batch;
        for (const ScratchFolder& folder : folders) {
            batch.push_back(std::async(std::launch::async, RunUnder, std::cref(folder), std::cref(layout),
                                       std::cref(arguments), limit + batch.size() * step));
        }
        for (std::future<LimitRun>& pending : batch) {
            const LimitRun run = pending.get();
            const LimitedOutcome& outcome = run.outcome;
            SCOPED_TRACE("address space limit " + std::to_string(limit / kKiB) + " KiB");
            ++figures.runs;
            EXPECT_TRUE(outcome.started) << outcome.why;
            if (!outcome.started) return figures;
            if (LoaderFailed(outcome)) {
                // Below what the program and its libraries take before any of its code runs.
                EXPECT_EQ(figures.firstStart, 0u) << "the program started under a lower limit";
                EXPECT_EQ(run.found, before);
                ++figures.loaderFailures;
            } else {
                if (figures.firstStart == 0) figures.firstStart = limit;
                EXPECT_EQ(outcome.signal, 0);
                EXPECT_EQ(outcome.exitStatus, 0);
                EXPECT_TRUE(LinesAmong(outcome.err, row.errors)) << outcome.err;
                if (outcome.out == usual) {
                    EXPECT_EQ(run.found, after);
                    if (figures.firstWhole == 0) figures.firstWhole = limit;
                    wholeInARow += step;
                } else {
                    wholeInARow = 0;
                    ++figures.outOfMemory;
                    figures.lastOutOfMemory = limit;
                    stops.insert(outcome.out);
                    EXPECT_TRUE(outcome.out.ends_with(kOutOfMemory)) << outcome.out;
                    if (!outcome.out.ends_with(kOutOfMemory)) return figures;
                    const std::string start = outcome.out.substr(0, outcome.out.size() - kOutOfMemory.size());
                    // One worker stops in the middle of the usual lines.
                    if (oneWorker) {
                        EXPECT_TRUE(LinesStarting(usual, start)) << "not the start of the usual lines: " << start;
                    }
                    std::vector<bool> shown;
                    EXPECT_EQ(CheckStoppedConsole(usual, start, row.maps, shown), "");
                    EXPECT_EQ(NeitherBeforeNorAfter(run.found, before, after), std::vector<TreeEntry>{});
                    for (std::size_t i = 0; i < row.maps.size(); ++i) {
                        const std::string target = row.maps[i] + row.targetSuffix;
                        const TreeEntry* found = Find(run.found, target);
                        if (!SameEntry(Find(before, target), Find(after, target)) && SameEntry(found, Find(after, target))) {
                            EXPECT_TRUE(shown[i]) << target << " was written but is not on the console";
                        }
                    }
                }
            }
            limit += step;
            if (::testing::Test::HasFailure()) return figures;
        }
    }
    EXPECT_GE(wholeInARow, row.wholeStretch) << "no limit up to " << kHighestLimit / kMiB << " MiB gave the whole run";
    EXPECT_GT(figures.outOfMemory, 0u) << "no limit ran out of memory";
    figures.stops = stops.size();
    return figures;
}

// The room a run with several workers may take beyond one worker's: the stack of a thread that
// started and could not get its stores.
constexpr std::uint64_t kRoomOfAThread = 512 * kKiB;

TEST(MemoryLimits, EveryLimitEndsWithTheUsualLinesOrOutOfMemoryAndNoFileHalfWritten) {
    if (kSanitized) GTEST_SKIP() << "an address-sanitized tool cannot run under an address-space limit";
    const std::vector<SweepRow> rows = {
        // The store, the reader and the writer take the most here.
        {"replacing the maps",
         {"/REPLACE", "big.map", "small.map", "/TIDY", "tidy.map", "missing.map"},
         {"big.map", "small.map", "tidy.map", "missing.map"},
         "",
         8 * kKiB,
         "missing.map: error: map skipped, not found\n"},
        // The map's own text is kept beside the store.
        {"keeping the maps' own text",
         {"/PRESERVE", "/REPLACE", "/TIDY", "tidy.map", "big.map"},
         {"tidy.map", "big.map"},
         "",
         16 * kKiB,
         ""},
        // Two maps that need all the stores of a worker, with their own text: a second worker's
        // stores and maps take room that one worker alone has. Without the report: a map that
        // runs out of memory after its file was renamed, while its report is being made, still
        // ends a run of several workers, and whether it does depends on which worker took it.
        {"two large maps, keeping their text",
         {"/PRESERVE", "/REPLACE", "/TIDY", "materials.txt", "large1.map", "large2.map"},
         {"large1.map", "large2.map"},
         "",
         512 * kKiB,
         kMaterialWarning,
         // On to where a second worker has room for its stores and both maps at once.
         24 * kMiB},
        // Loading the names line takes the most here.
        {"new files, with a large material file and the report",
         {"/REPORT", "tidy.map", "materials.txt", "big.map"},
         {"tidy.map", "big.map"},
         ".new",
         16 * kKiB,
         kMaterialWarning},
    };
    // Limits are tried a few at a time, each in its own folder.
    std::vector<ScratchFolder> folders(kAtOnce);
    for (const ScratchFolder& folder : folders) ASSERT_FALSE(folder.Path().empty());
    const std::vector<TreeEntry> layout = Layout();
    for (const SweepRow& row : rows) {
        // One worker, and as many as there are maps: a run that cannot get memory for another
        // worker goes on with fewer, and lives within what one worker needs.
        SweepFigures one;
        for (const char* jobs : {"--jobs=1", "--jobs=8"}) {
            SCOPED_TRACE(std::string(row.label) + " " + jobs);
            std::vector<std::string> arguments = row.arguments;
            arguments.push_back(jobs);
            const bool oneWorker = jobs == std::string("--jobs=1");
            const SweepFigures figures = Sweep(row, arguments, folders, layout, oneWorker);
            if (::testing::Test::HasFailure()) return;
            if (oneWorker) {
                one = figures;
            } else {
                EXPECT_LT(figures.lastOutOfMemory, one.firstWhole + kRoomOfAThread)
                    << "several workers ran out of memory where one had the whole run";
            }
            std::cout << "[ figures  ] " << row.label << ", " << jobs << ": " << figures.runs << " runs from "
                      << figures.sweepStart / kKiB << " KiB in steps of " << StepFor(row.step) / kKiB << " KiB; "
                      << figures.loaderFailures << " below what the loader needs, first start at "
                      << figures.firstStart / kKiB << " KiB, " << figures.outOfMemory << " out of memory (after "
                      << figures.stops << " different console texts, the last at " << figures.lastOutOfMemory / kKiB
                      << " KiB), whole run from " << figures.firstWhole / kKiB << " KiB\n";
        }
    }
}

}  // namespace
}  // namespace pelmory::faults

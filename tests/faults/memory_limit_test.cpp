// The real executable under every address-space limit from below what the program needs to
// start up to what the whole run needs: whatever allocation fails, the run ends with "Out of
// memory" and status 0, its console lines up to there are the usual ones, and every file is
// either exactly as it was or exactly what the whole run makes of it, with no temporary file
// left.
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
// The sweep ends once this much more room in a row gave the whole run.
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
            File("small.map", SmallMap().text)};
}

struct SweepRow {
    const char* label;
    std::vector<std::string> arguments;
    std::uint64_t step;  // between two limits tried
    std::string errors = {};  // what the whole run prints on standard error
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

TEST(MemoryLimits, EveryLimitEndsWithTheUsualLinesOrOutOfMemoryAndNoFileHalfWritten) {
    if (kSanitized) GTEST_SKIP() << "an address-sanitized tool cannot run under an address-space limit";
    const std::vector<SweepRow> rows = {
        // The store, the reader and the writer take the most here.
        {"replacing the maps", {"/REPLACE", "big.map", "small.map", "/TIDY", "tidy.map", "missing.map"}, 8 * kKiB,
         "missing.map: warning: map skipped, not found\r\n"},
        // The map's own text is kept beside the store.
        {"keeping the maps' own text", {"/PRESERVE", "/REPLACE", "/TIDY", "tidy.map", "big.map"}, 16 * kKiB},
        // Loading the names line takes the most here.
        {"new files, with a large material file and the report",
         {"/REPORT", "tidy.map", "materials.txt", "big.map"}, 16 * kKiB,
         "materials.txt:2044: warning: operation \"=32\" holds no number: it is read as \"set the surface flags to 0\"\r\n"},
    };
    // Limits are tried a few at a time, each in its own folder.
    std::vector<ScratchFolder> folders(kAtOnce);
    for (const ScratchFolder& folder : folders) ASSERT_FALSE(folder.Path().empty());
    const std::vector<TreeEntry> layout = Layout();
    for (const SweepRow& row : rows) {
        SCOPED_TRACE(row.label);
        const std::uint64_t step = StepFor(row.step);
        folders[0].Lay(layout);
        const Tree before = SnapshotTree(folders[0].Path());
        const LimitRun whole = RunUnder(folders[0], layout, row.arguments, 0);
        ASSERT_TRUE(whole.outcome.started) << whole.outcome.why;
        ASSERT_EQ(whole.outcome.exitStatus, 0);
        ASSERT_EQ(whole.outcome.err, row.errors);
        ASSERT_EQ(whole.outcome.out.find("Out of memory"), std::string::npos);
        const Tree& after = whole.found;
        ASSERT_NE(before, after) << "the run must write something";
        const std::string& usual = whole.outcome.out;

        std::uint64_t firstStart = 0, firstWhole = 0, outOfMemory = 0, loaderFailures = 0, runs = 0;
        std::uint64_t wholeInARow = 0;
        const std::uint64_t sweepStart = SweepStart(folders[0], layout, row.arguments);
        std::uint64_t limit = sweepStart;
        std::set<std::string> stops;  // the different places where a run ran out of memory
        while (limit <= kHighestLimit && wholeInARow < kWholeRunsInARow) {
            std::vector<std::future<LimitRun>> batch;
            for (const ScratchFolder& folder : folders) {
                batch.push_back(std::async(std::launch::async, RunUnder, std::cref(folder), std::cref(layout),
                                           std::cref(row.arguments), limit + batch.size() * step));
            }
            for (std::future<LimitRun>& pending : batch) {
                const LimitRun run = pending.get();
                const LimitedOutcome& outcome = run.outcome;
                SCOPED_TRACE("address space limit " + std::to_string(limit / kKiB) + " KiB");
                ++runs;
                ASSERT_TRUE(outcome.started) << outcome.why;
                if (LoaderFailed(outcome)) {
                    // Below what the program and its libraries take before any of its code runs.
                    EXPECT_EQ(firstStart, 0u) << "the program started under a lower limit";
                    EXPECT_EQ(run.found, before);
                    ++loaderFailures;
                } else {
                    if (firstStart == 0) firstStart = limit;
                    EXPECT_EQ(outcome.signal, 0);
                    EXPECT_EQ(outcome.exitStatus, 0);
                    // Warnings come in the order of the console's lines: a run that stopped
                    // early printed the first of them.
                    EXPECT_TRUE(row.errors.starts_with(outcome.err)) << outcome.err;
                    if (outcome.out == usual) {
                        EXPECT_EQ(outcome.err, row.errors);
                        EXPECT_EQ(run.found, after);
                        if (firstWhole == 0) firstWhole = limit;
                        wholeInARow += step;
                    } else {
                        wholeInARow = 0;
                        ++outOfMemory;
                        stops.insert(outcome.out);
                        ASSERT_TRUE(outcome.out.ends_with(kOutOfMemory)) << outcome.out;
                        const std::string start = outcome.out.substr(0, outcome.out.size() - kOutOfMemory.size());
                        EXPECT_TRUE(usual.starts_with(start) && (start.empty() || start.ends_with("\r\n")))
                            << "not the start of the usual lines: " << start;
                        EXPECT_EQ(NeitherBeforeNorAfter(run.found, before, after), std::vector<TreeEntry>{});
                    }
                }
                limit += step;
                if (::testing::Test::HasFailure()) return;
            }
        }
        EXPECT_GE(wholeInARow, kWholeRunsInARow) << "no limit up to " << kHighestLimit / kMiB << " MiB gave the whole run";
        EXPECT_GT(outOfMemory, 0u) << "no limit ran out of memory";
        std::cout << "[ figures  ] " << row.label << ": " << runs << " runs from " << sweepStart / kKiB
                  << " KiB in steps of " << step / kKiB << " KiB; " << loaderFailures
                  << " below what the loader needs, first start at " << firstStart / kKiB << " KiB, "
                  << outOfMemory << " out of memory (after " << stops.size()
                  << " different console texts), whole run from " << firstWhole / kKiB << " KiB\n";
    }
}

}  // namespace
}  // namespace pelmory::faults

// The real executable ended by SIGINT, SIGTERM or SIGHUP at random moments of a batch: no
// temporary file may be left, every map must be as it was or wholly replaced, and the console
// must show the lines of every map that was written, and only those, in map order and as they
// are printed when the run is not interrupted.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <future>
#include <iostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "file_tree.h"
#include "limited_run.h"

namespace pelmory::faults {
namespace {

using std::chrono::microseconds;

constexpr int kMaps = 6;
constexpr int kBrushes = 4000;  // 24,000 faces: a map takes a while to read and to write
constexpr std::size_t kAtOnce = 4;
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Rounds for each way of running; PELMORY_INTERRUPT_ROUNDS asks for more.
int Rounds() {
    const char* asked = std::getenv("PELMORY_INTERRUPT_ROUNDS");
    return asked && std::atoi(asked) > 0 ? std::atoi(asked) : 48;
}

// Maps of different sizes, so that in a parallel run later maps often finish first.
std::string MapText(int number) {
    std::string text = "{\n\"classname\" \"worldspawn\"\n";
    const std::string face = "0 0 0 64 0 0 0 64 0 tex/m" + std::to_string(number) + " 1 2 0 1 1 0 0 0\n";
    const int brushes = number % 2 == 0 ? kBrushes : kBrushes / 4;
    for (int brush = 0; brush < brushes; ++brush) {
        text += "{\n";
        for (int plane = 0; plane < 6; ++plane) text += face;
        text += "}\n";
    }
    return text + "}\n";
}

std::string MapName(int number) {
    std::string name = std::to_string(number);
    name.insert(0, 1, 'm');
    return name + ".map";
}

std::vector<TreeEntry> Layout() {
    // Every map gets flags, so that a map written differs from what was there in either layout.
    std::string materials = "#DEFAULT tex/ 9\r\n";
    for (int i = 0; i < kMaps; ++i) materials += MapName(i).substr(0, 2) + "\r\n";
    std::vector<TreeEntry> files = {{"default.txt", EntryKind::File, 0644, materials}};
    for (int i = 0; i < kMaps; ++i) files.push_back({MapName(i), EntryKind::File, 0644, MapText(i)});
    return files;
}

// The usual console of a run in parts: what comes before the maps, and each map's lines.
struct UsualConsole {
    std::string head;
    std::vector<std::string> maps;
};

UsualConsole SplitByMap(const std::string& usual, const std::vector<std::string>& names) {
    UsualConsole parts;
    std::vector<std::size_t> starts;
    for (const std::string& name : names) starts.push_back(usual.find("---- " + name + " ----\r\n"));
    parts.head = usual.substr(0, starts[0]);
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const std::size_t next = i + 1 < starts.size() ? starts[i + 1] : usual.size();
        parts.maps.push_back(usual.substr(starts[i], next - starts[i]));
    }
    return parts;
}

// Where the console is flushed before the first map: after the loading line and after the
// progress lines. A run interrupted before any map was written shows one of these (or nothing).
std::set<std::string> StartsBeforeTheMaps(const UsualConsole& usual) {
    std::set<std::string> starts{"", usual.head};
    const std::string loading = "Loading material files...\r\n";
    const std::size_t at = usual.head.find(loading);
    if (at != std::string::npos) starts.insert(usual.head.substr(0, at + loading.size()));
    return starts;
}

struct InterruptRow {
    const char* label;
    std::vector<std::string> arguments;
    std::string targetSuffix;  // what the run appends to a map's name for its target
};

struct Round {
    int signal = 0;
    microseconds delay{0};
    LimitedOutcome outcome;
    Tree found;
};

Round RunRound(const ScratchFolder& folder, const std::vector<TreeEntry>& layout,
               const std::vector<std::string>& arguments, int signal, microseconds delay) {
    folder.Lay(layout);
    Round round{signal, delay, RunLimited({arguments, folder.Path(), 0, signal, delay}), {}};
    round.found = SnapshotTree(folder.Path());
    return round;
}

TEST(Interrupts, LeaveNoTemporaryFileEveryMapWholeOrAsItWasAndTheLinesOfEveryMapWritten) {
    std::vector<std::string> names;
    for (int i = 0; i < kMaps; ++i) names.push_back(MapName(i));
    const auto with = [&](std::vector<std::string> options) {
        options.insert(options.end(), names.begin(), names.end());
        return options;
    };
    const std::vector<InterruptRow> rows = {
        {"replacing the maps one at a time", with({"/REPLACE", "--jobs=1"}), ""},
        {"replacing the maps", with({"/REPLACE"}), ""},
        {"replacing the maps, two at a time, keeping their text", with({"/REPLACE", "--jobs=2", "/PRESERVE"}), ""},
        {"new files", with({}), ".new"},
    };
    std::vector<ScratchFolder> folders(kAtOnce);
    for (const ScratchFolder& folder : folders) ASSERT_FALSE(folder.Path().empty());
    const std::vector<TreeEntry> layout = Layout();
    std::mt19937 random(20261221);

    for (const InterruptRow& row : rows) {
        SCOPED_TRACE(row.label);
        folders[0].Lay(layout);
        const Tree before = SnapshotTree(folders[0].Path());
        const auto started = std::chrono::steady_clock::now();
        const Round whole = RunRound(folders[0], layout, row.arguments, 0, microseconds(0));
        const auto took = std::chrono::duration_cast<microseconds>(std::chrono::steady_clock::now() - started);
        ASSERT_TRUE(whole.outcome.started) << whole.outcome.why;
        ASSERT_EQ(whole.outcome.exitStatus, 0);
        const std::string& usual = whole.outcome.out;
        const Tree& after = whole.found;
        const UsualConsole parts = SplitByMap(usual, names);
        const std::set<std::string> starts = StartsBeforeTheMaps(parts);
        ASSERT_EQ(starts.size(), 3u);
        for (const std::string& name : names) {
            ASSERT_FALSE(SameEntry(Find(before, name + row.targetSuffix), Find(after, name + row.targetSuffix)))
                << name << ": a written map must differ from what was there";
        }

        // A little past the whole run's time, so that some rounds also finish.
        std::uniform_int_distribution<std::int64_t> delays(0, took.count() * 11 / 10);
        int ended = 0, finished = 0, partBatch = 0, outOfOrder = 0;
        const int rounds = Rounds();
        for (int done = 0; done < rounds;) {
            std::vector<std::future<Round>> batch;
            for (const ScratchFolder& folder : folders) {
                if (done + static_cast<int>(batch.size()) == rounds) break;
                const int signal = kSignals[random() % 3];
                batch.push_back(std::async(std::launch::async, RunRound, std::cref(folder), std::cref(layout),
                                           std::cref(row.arguments), signal, microseconds(delays(random))));
            }
            for (std::future<Round>& pending : batch) {
                const Round round = pending.get();
                ++done;
                const LimitedOutcome& outcome = round.outcome;
                SCOPED_TRACE("signal " + std::to_string(round.signal) + " after " +
                             std::to_string(round.delay.count()) + " microseconds");
                ASSERT_TRUE(outcome.started) << outcome.why;
                EXPECT_EQ(outcome.err, "");
                if (outcome.signal != 0) {
                    EXPECT_EQ(outcome.signal, round.signal);
                    ++ended;
                } else {
                    EXPECT_EQ(outcome.exitStatus, 0);
                    EXPECT_EQ(outcome.out, usual);
                    ++finished;
                }
                EXPECT_EQ(NeitherBeforeNorAfter(round.found, before, after), std::vector<TreeEntry>{});
                // Every map written, and only those, has its usual lines on the console, in map
                // order; the maps not written are as they were.
                std::string shownMaps;
                int written = 0;
                bool gap = false;
                for (int i = 0; i < kMaps; ++i) {
                    const std::string target = names[i] + row.targetSuffix;
                    const bool isWritten = SameEntry(Find(round.found, target), Find(after, target));
                    if (isWritten) {
                        shownMaps += parts.maps[i];
                        ++written;
                        if (gap) ++outOfOrder;
                        gap = false;
                    } else {
                        gap = true;
                        EXPECT_TRUE(SameEntry(Find(round.found, target), Find(before, target))) << target;
                    }
                }
                if (written > 0) {
                    EXPECT_EQ(outcome.out, parts.head + shownMaps) << "not the lines of the maps written";
                } else {
                    EXPECT_TRUE(starts.contains(outcome.out)) << "not where the console is flushed:\n" << outcome.out;
                }
                if (written > 0 && written < kMaps) ++partBatch;
                if (::testing::Test::HasFailure()) return;
            }
        }
        std::cout << "[ figures  ] " << row.label << ": " << rounds << " rounds, delays up to "
                  << took.count() * 11 / 10 << " us; " << ended << " ended by the signal, " << finished
                  << " finished first, " << partBatch << " with part of the batch written, " << outOfOrder
                  << " maps written after one that was not\n";
    }
}

// The console is written map by map now, so a reader that went away (a pager quit early, as
// "pelmory /REPLACE *.map | head") would end the run at the next map with SIGPIPE: the maps
// after it must still be written, as they were when all lines came at the end.
TEST(Interrupts, AConsoleWhoseReaderHasGoneDoesNotStopTheBatch) {
    std::vector<std::string> arguments{"/REPLACE"};
    for (int i = 0; i < kMaps; ++i) arguments.push_back(MapName(i));
    const ScratchFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    const std::vector<TreeEntry> layout = Layout();
    folder.Lay(layout);
    const LimitedOutcome whole = RunLimited({arguments, folder.Path()});
    ASSERT_EQ(whole.exitStatus, 0);
    const Tree after = SnapshotTree(folder.Path());

    folder.Lay(layout);
    LimitedRun gone{arguments, folder.Path()};
    gone.consoleGone = true;
    const LimitedOutcome outcome = RunLimited(gone);
    ASSERT_TRUE(outcome.started) << outcome.why;
    EXPECT_EQ(outcome.signal, 0);
    EXPECT_EQ(outcome.exitStatus, 0);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(SnapshotTree(folder.Path()), after);
}

// SIGKILL gives the tool no chance to remove the temporary file it was writing: the next run
// with the report names every one left beside the maps it reads, and nothing else.
TEST(Interrupts, TheReportNamesTheTemporaryFilesAKilledRunLeft) {
    std::vector<std::string> arguments{"/REPLACE"};
    for (int i = 0; i < kMaps; ++i) arguments.push_back(MapName(i));
    std::vector<std::string> reporting{"/REPORT", "/DRYRUN"};
    reporting.insert(reporting.end(), arguments.begin() + 1, arguments.end());
    const ScratchFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    const std::vector<TreeEntry> layout = Layout();
    folder.Lay(layout);
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(RunLimited({arguments, folder.Path()}).exitStatus, 0);
    const auto took = std::chrono::duration_cast<microseconds>(std::chrono::steady_clock::now() - started);
    std::mt19937 random(20270105);
    std::uniform_int_distribution<std::int64_t> delays(0, took.count());
    int leftBehind = 0;
    const int rounds = Rounds();
    for (int round = 0; round < rounds; ++round) {
        const microseconds delay(delays(random));
        SCOPED_TRACE("SIGKILL after " + std::to_string(delay.count()) + " microseconds");
        folder.Lay(layout);
        const LimitedOutcome killed = RunLimited({arguments, folder.Path(), 0, SIGKILL, delay});
        ASSERT_TRUE(killed.started) << killed.why;
        std::vector<std::string> left;
        for (const TreeEntry& entry : SnapshotTree(folder.Path()))
            if (entry.path.starts_with(".")) left.push_back(entry.path);
        if (!left.empty()) ++leftBehind;
        const LimitedOutcome report = RunLimited({reporting, folder.Path()});
        ASSERT_EQ(report.exitStatus, 0);
        for (const std::string& name : left) {
            EXPECT_TRUE(name.starts_with(".m") && name.find(".map.pelmory-") == 3) << name << " is no temporary file";
            const std::string header = "---- " + name.substr(1, 6) + " ----\r\n";
            const std::size_t map = report.out.find(header);
            ASSERT_NE(map, std::string::npos) << header;
            const std::size_t next = report.out.find("---- ", map + header.size());
            const std::string lines = report.out.substr(map, next - map);
            EXPECT_NE(lines.find(" " + name), std::string::npos) << name << " is not named in\n" << lines;
        }
        std::size_t names = 0;
        for (std::size_t at = report.out.find(".pelmory-"); at != std::string::npos;
             at = report.out.find(".pelmory-", at + 1))
            ++names;
        EXPECT_EQ(names, left.size()) << report.out;
        if (::testing::Test::HasFailure()) return;
    }
    std::cout << "[ figures  ] " << rounds << " runs killed at random, " << leftBehind
              << " left temporary files, each named by the next run's report\n";
}

}  // namespace
}  // namespace pelmory::faults

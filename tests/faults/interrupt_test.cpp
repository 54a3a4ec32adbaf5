// The real executable ended by SIGINT, SIGTERM or SIGHUP at random moments of a batch: no
// temporary file may be left, every map must be as it was or wholly replaced, and the console
// must show the lines of every map that was finished, and only those, as they are printed when
// the run is not interrupted.
#include <gtest/gtest.h>

#include <signal.h>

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

constexpr int kMaps = 4;
constexpr int kBrushes = 5000;  // 30,000 faces: a map takes a while to read and to write
constexpr std::size_t kAtOnce = 4;
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Rounds for each way of running; PELMORY_INTERRUPT_ROUNDS asks for more.
int Rounds() {
    const char* asked = std::getenv("PELMORY_INTERRUPT_ROUNDS");
    return asked && std::atoi(asked) > 0 ? std::atoi(asked) : 48;
}

std::string MapText(int number) {
    std::string text = "{\n\"classname\" \"worldspawn\"\n";
    const std::string face = "0 0 0 64 0 0 0 64 0 tex/m" + std::to_string(number) + " 1 2 0 1 1 0 0 0\n";
    for (int brush = 0; brush < kBrushes; ++brush) {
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
    std::vector<TreeEntry> files = {{"default.txt", EntryKind::File, 0644, "#DEFAULT tex/ 9\r\nm0 m2\r\n"}};
    for (int i = 0; i < kMaps; ++i) files.push_back({MapName(i), EntryKind::File, 0644, MapText(i)});
    return files;
}

// Where the console is flushed in the usual output: after the loading line, after the progress
// lines, and after every map. An interrupted run shows exactly one of these starts (or nothing).
std::set<std::string> FlushedStarts(const std::string& usual) {
    std::set<std::string> starts{""};
    for (const std::string& line : {std::string("Loading material files...\r\n"), std::string("\r\n\r\n---- ")}) {
        const std::size_t at = usual.find(line);
        if (at != std::string::npos) starts.insert(usual.substr(0, at + line.size() - (line.ends_with("---- ") ? 5 : 0)));
    }
    for (std::size_t at = usual.find("\r\n---- "); at != std::string::npos; at = usual.find("\r\n---- ", at + 1)) {
        starts.insert(usual.substr(0, at + 2));
    }
    starts.insert(usual);
    return starts;
}

const TreeEntry* Find(const Tree& tree, const std::string& path) {
    for (const TreeEntry& entry : tree)
        if (entry.path == path) return &entry;
    return nullptr;
}

struct InterruptRow {
    const char* label;
    std::vector<std::string> arguments;
    std::string targetSuffix;  // what the run appends to a map's name for its target
    // Maps written at the same time: besides those shown, as many may be done or under way.
    std::size_t atOnce = 1;
};

// The most maps a run without "--jobs" processes at once.
constexpr std::size_t kDefaultWorkers = 8;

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

TEST(Interrupts, LeaveNoTemporaryFileEveryMapWholeOrAsItWasAndTheLinesOfEveryFinishedMap) {
    std::vector<std::string> names;
    for (int i = 0; i < kMaps; ++i) names.push_back(MapName(i));
    std::vector<std::string> replace{"/REPLACE"};
    replace.insert(replace.end(), names.begin(), names.end());
    std::vector<std::string> replaceOneAtATime = replace;
    replaceOneAtATime.push_back("--jobs=1");
    const std::vector<InterruptRow> rows = {
        {"replacing the maps one at a time", replaceOneAtATime, "", 1},
        {"replacing the maps", replace, "", kDefaultWorkers},
        {"new files", names, ".new", kDefaultWorkers},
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
        const std::set<std::string> starts = FlushedStarts(usual);
        ASSERT_EQ(starts.size(), std::size_t{kMaps} + 3);

        // A little past the whole run's time, so that some rounds also finish.
        std::uniform_int_distribution<std::int64_t> delays(0, took.count() * 11 / 10);
        int ended = 0, finished = 0, partBatch = 0;
        std::set<std::string> seen;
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
                EXPECT_TRUE(starts.contains(outcome.out)) << "not where the console is flushed:\n" << outcome.out;
                seen.insert(outcome.out);
                EXPECT_EQ(NeitherBeforeNorAfter(round.found, before, after), std::vector<TreeEntry>{});
                // Every map whose lines were shown was written; at most the ones after them that
                // were under way were written besides (their lines not printed yet when the
                // signal came).
                int written = 0;
                for (int i = 0; i < kMaps; ++i) {
                    const std::string target = names[i] + row.targetSuffix;
                    const TreeEntry* found = Find(round.found, target);
                    const bool isWritten = found && *found == *Find(after, target);
                    const bool shown = outcome.out.find("---- " + names[i] + " ----\r\n") != std::string::npos &&
                                       (i + 1 == kMaps ? outcome.out == usual
                                                       : outcome.out.find("---- " + names[i + 1] + " ----") != std::string::npos);
                    if (shown) {
                        EXPECT_TRUE(isWritten) << target << " was shown as done but not written";
                    }
                    if (isWritten) ++written;
                }
                const std::size_t shownMaps = static_cast<std::size_t>(std::count_if(
                    names.begin(), names.end(), [&](const std::string& name) {
                        return outcome.out.find("---- " + name + " ----") != std::string::npos;
                    }));
                EXPECT_LE(static_cast<std::size_t>(written), shownMaps + row.atOnce);
                if (written > 0 && written < kMaps) ++partBatch;
                if (::testing::Test::HasFailure()) return;
            }
        }
        std::cout << "[ figures  ] " << row.label << ": " << rounds << " rounds, delays up to "
                  << took.count() * 11 / 10 << " us; " << ended << " ended by the signal, " << finished
                  << " finished first, " << partBatch << " with part of the batch written, " << seen.size()
                  << " of " << starts.size() << " console starts seen\n";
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

}  // namespace
}  // namespace pelmory::faults

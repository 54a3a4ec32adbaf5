// A map or material file whose name is swapped between a regular file and a FIFO while the
// tool runs: a FIFO opened for reading waits for a writer that never comes, so a name that
// passed the presence test as a file and is opened as a FIFO must not hang the run. Each name
// is read as the file, skipped as not present, or reported as no longer a regular file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "limited_run.h"

namespace pelmory::faults {
namespace {

constexpr int kNamings = 400;  // each name this many times on the command line

// Puts the regular file and the FIFO in turn at the name, each by one atomic rename. The file
// is at every name before the run starts, so that a name is never absent.
class Swapper {
public:
    Swapper(std::string folder, std::vector<std::string> names) : folder_(std::move(folder)), names_(std::move(names)) {
        Place(false);
        thread_ = std::thread([this] { Run(); });
    }
    ~Swapper() {
        stop_ = true;
        thread_.join();
    }

private:
    void Place(bool fifo) {
        const std::string spare = folder_ + "/swap-spare";
        for (const std::string& name : names_) {
            const std::string source = folder_ + "/" + name + (fifo ? ".fifo" : ".file");
            if (link(source.c_str(), spare.c_str()) == 0) std::rename(spare.c_str(), (folder_ + "/" + name).c_str());
        }
    }
    void Run() {
        for (bool fifo = true; !stop_; fifo = !fifo) Place(fifo);
    }

    std::string folder_;
    std::vector<std::string> names_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST(SwappedNames, AFileSwappedForAFifoAfterThePresenceTestCannotHangTheRun) {
    const ScratchFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    const std::string map = "{\n\"classname\" \"worldspawn\"\n}\n";
    folder.Lay({{"swap.map.file", EntryKind::File, 0644, map},
                {"swap.txt.file", EntryKind::File, 0644, "#DEFAULT / 1\r\nfloor\r\n"}});
    for (const char* name : {"swap.map", "swap.txt"}) {
        ASSERT_EQ(mkfifo((folder.Path() + "/" + name + ".fifo").c_str(), 0644), 0);
    }
    std::vector<std::string> arguments{"/DRYRUN", "/REPORT"};
    for (int i = 0; i < kNamings; ++i) {
        arguments.push_back("swap.txt");
        arguments.push_back("swap.map");
    }

    LimitedOutcome outcome;
    {
        const Swapper swapper(folder.Path(), {"swap.map", "swap.txt"});
        outcome = RunLimited({arguments, folder.Path(), 0, 0, {}, 30});
    }
    ASSERT_TRUE(outcome.started) << outcome.why;
    EXPECT_EQ(outcome.signal, 0) << "the run hung on a FIFO and was ended";
    EXPECT_EQ(outcome.exitStatus, 0);
    // A name that was a FIFO when looked at is named as not read, and nothing else is said.
    std::istringstream errors(outcome.err);
    for (std::string line; std::getline(errors, line);) {
        const bool known = line == "swap.txt: warning: material file not read: not a regular file" ||
                           line == "swap.map: error: map skipped, not a regular file" ||
                           line == "swap.map: error: cannot read the map: not a regular file" ||
                           line.starts_with("pelmory: the warnings of ") ||
                           line == "pelmory: no material file was read, so no material rule changes any face";
        EXPECT_TRUE(known) << line;
    }

    // Every map: only its header (not present, with the report's reason), its statistics, or the
    // line for a file that was no longer regular when opened.
    const std::string header = "---- swap.map ----\r\n";
    const std::string cannotRead = "Cannot read swap.map: not a regular file\r\n";
    // The report's lines for the whole run close the output.
    std::string out = outcome.out;
    for (const char* closing : {"Material rules that matched no face", "Dry run: no file was written"}) {
        const std::size_t at = out.find(closing);
        if (at != std::string::npos) out.resize(at);
    }
    int maps = 0, read = 0, skipped = 0, refused = 0;
    for (std::size_t at = out.find(header); at != std::string::npos; at = out.find(header, at + 1)) {
        ++maps;
        std::string_view after = std::string_view(out).substr(at + header.size());
        // The report says why a map that is not present was skipped.
        if (after.starts_with("  map skipped, ")) after.remove_prefix(after.find("\r\n") + 2);
        if (after.starts_with("numEntities 1/2048\r\n")) {
            ++read;
        } else if (after.starts_with(cannotRead)) {
            ++refused;
        } else {
            EXPECT_TRUE(after.empty() || after.starts_with(header)) << after.substr(0, 200);
            ++skipped;
        }
    }
    EXPECT_EQ(maps, kNamings);
    std::cout << "[ figures  ] " << kNamings << " namings of each: maps read " << read << ", not present "
              << skipped << ", opened as a FIFO and refused " << refused << "\n";
}

}  // namespace
}  // namespace pelmory::faults

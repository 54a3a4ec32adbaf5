// The map loop on its own, with work that runs out of memory where a test says: a map that ran
// out while other workers held stores is tried again with fewer, down to one, and only one that
// runs out alone ends the run.
#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <string>
#include <vector>

#include "driver/map_loop.h"

namespace pelmory {
namespace {

struct RetryRow {
    const char* label;
    int triesThatRunOut;  // of map 2, from its first
    std::uint32_t workers;
    Completion result;
    int tries;  // of map 2
};

TEST(MapLoop, TriesAMapThatRanOutOfMemoryAgainWithFewerWorkersDownToOne) {
    constexpr std::size_t kMaps = 6;
    const std::vector<RetryRow> rows = {
        {"the first try runs out", 1, 4, Completion::Done, 2},
        {"every try but the last worker's alone runs out", 3, 4, Completion::Done, 4},
        {"every try runs out", 100, 4, Completion::OutOfMemory, 4},
        {"one worker ends the run at once", 100, 1, Completion::OutOfMemory, 1},
    };
    for (const RetryRow& row : rows) {
        SCOPED_TRACE(row.label);
        std::atomic<int> tries{0};
        std::atomic<bool> withoutStores{false};
        const MapWork work = [&](std::size_t map, MapStores& stores, std::ostream& console, Findings&,
                                 MapOutcome&) {
            if (!stores.Usable()) withoutStores = true;
            console << "---- m" << map << " ----\r\n";
            if (map == 2 && tries.fetch_add(1) < row.triesThatRunOut) return Completion::OutOfMemory;
            console << "done\r\n";
            return Completion::Done;
        };
        MapOrder order;
        order.bytes.assign(kMaps, 1000);
        // The maps after m2 follow it, so that no worker finds no map left and leaves while m2 is
        // tried again: every worker is there for a try until one is left.
        order.after.assign(kMaps, {});
        for (std::size_t map = 3; map < kMaps; ++map) order.after[map] = {2};
        MapStores firstStores(false);
        std::ostringstream console;
        const FindingSink sink = [](const Findings&) {};
        MapOutcome outcome;
        const Completion result = RunMaps(kMaps, order, row.workers, firstStores, false, work, console, sink, outcome);
        EXPECT_EQ(result, row.result);
        EXPECT_EQ(tries, row.tries);
        EXPECT_FALSE(withoutStores);
        std::string usual;
        for (std::size_t map = 0; map < kMaps; ++map) usual += "---- m" + std::to_string(map) + " ----\r\ndone\r\n";
        if (row.result == Completion::Done) {
            EXPECT_EQ(console.str(), usual);
        } else {
            // The maps before it whole, and its header from the last try.
            EXPECT_TRUE(console.str().starts_with(usual.substr(0, usual.find("---- m2")) + "---- m2 ----\r\n"))
                << console.str();
            EXPECT_EQ(console.str().find("---- m2 ----\r\n---- m2"), std::string::npos) << "one try's lines only";
        }
    }
}

}  // namespace
}  // namespace pelmory

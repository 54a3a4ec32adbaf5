// The maps of a run, taken one after another or several at once on worker threads, their
// console lines printed in map order.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "driver/arguments.h"
#include "driver/findings.h"
#include "driver/run_report.h"
#include "map/map_records.h"
#include "map/map_text.h"
#include "text/results.h"
#include "text/text.h"

namespace pelmory {

// The stores one map is read into: the records, and with "--preserve" the map's own text.
struct MapStores {
    explicit MapStores(bool keepText);
    // False when an allocation failed.
    bool Usable() const;
    MapData map;
    std::unique_ptr<MapText> text;
};

// What the end of the run needs from a map after its console lines: for the report, whether it
// was read and the faces of its textures.
struct MapOutcome {
    bool read = false;
    TextureFaces textures;
    // Adds other's facts to these.
    void Add(const MapOutcome& other);
};

// One map through reading, the optional tidy pass, materials and writing, printing its
// console lines and its findings; Completion::OutOfMemory when an allocation failed on the way.
// It may run on any thread: it reads materials and options only, and changes nothing but
// stores, console, findings, outcome and the map's files.
using MapWork = std::function<Completion(std::size_t mapIndex, MapStores& stores, std::ostream& console,
                                         Findings& findings, MapOutcome& outcome)>;

// Takes each map's findings, in map order, one map at a time.
using FindingSink = std::function<void(const Findings&)>;

// Which maps must wait for which when maps are processed at once. Two maps depend on each other
// when one of them writes a file or a directory entry that the other reads or writes, whatever
// the names, links, hard links or path aliases that lead there: they keep the order of the
// command line. A map whose name could not be followed to the end runs alone.
struct MapOrder {
    std::vector<std::vector<std::uint32_t>> after;  // for every map, earlier maps it must follow
    std::vector<bool> alone;  // starts once every earlier map is done; no later map starts before it ends
    std::vector<std::uint64_t> bytes;  // every map file's size, 0 when it was not found
};

// Works out the order from the file system as it stands, before any map is processed. A dry
// run writes nothing, so its maps never depend on each other, and neither do the maps of a run
// with one worker, which takes them in order anyway: their order is worked out only when the
// run has several workers.
MapOrder OrderOfMaps(const std::vector<std::string>& mapList, const RunOptions& options, std::uint32_t workers);

// The number of workers for a run of mapCount maps: jobs, or when it is 0 the machine's cores up
// to kDefaultJobs; never more than the maps.
std::uint32_t WorkerCount(std::uint32_t jobs, std::size_t mapCount);

// Processes the maps, as order allows, on up to workers workers: the calling thread is the first,
// with firstStores, and each further one is a thread with stores of its own (one that cannot get
// them or be started leaves the maps to the others; each thread starts once the one before has
// its stores). Every map's console lines go to console in
// map order, each map's as soon as it and every map before it are done, flushing after each, and
// the outcomes are added to runOutcome in map order; each map's findings go to findingSink with its lines. A map starts only while what the maps
// running take, estimated from their sizes, stays within a bound, so that memory stays about that
// of a few maps however many workers run. A map that runs out of memory before its file is
// written, while another worker held stores, is tried again with fewer workers, down to one.
// After a map that ran out of memory otherwise no later map is started; OutOfMemory once the
// maps before it, its own lines and those of the maps still running are printed. A map whose
// file was written is printed even when an interrupt ends the run (platform/temporary_file.h).
Completion RunMaps(std::size_t mapCount, const MapOrder& order, std::uint32_t workers, MapStores& firstStores,
                   bool keepText, const MapWork& work, std::ostream& console, const FindingSink& findingSink,
                   MapOutcome& runOutcome);

}  // namespace pelmory

// The maps of a run, taken by workers, their console lines printed in map order.
//
// Every worker has its own stores and takes the first map that may start; a map's console lines
// go to a buffer of its own and are printed, by the worker that finishes the last map they
// waited for, once the map and every map before it are done. The calling thread is the first
// worker, so a run with one worker is the same loop without a thread; workers that cannot get
// stores or a thread simply leave the maps to the others.
//
// A map that runs out of memory before its file is renamed, having started while another worker
// held stores, is tried again with fewer: its worker gives its stores back and leaves the maps
// to the others, and the last one tries it alone. Only a map that runs out of memory alone, or
// after its file was renamed, ends the run.
//
// A map whose file was renamed over its target is always printed: when an interrupt ends the
// run, it waits for such a map to hand its lines over (platform/temporary_file.h), and then
// prints, in map order, the maps finished before it came and those whose file was renamed.
#include "driver/map_loop.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <ios>
#include <new>
#include <optional>
#include <sstream>
#include <thread>

#include "driver/map_schedule.h"
#include "platform/process.h"
#include "platform/temporary_file.h"
#include "text/results.h"
#include "text/text.h"

namespace pelmory {

namespace {

using schedule::MapSchedule;
using schedule::kWorkerStack;

// Frees the room of the stores: a map that ran out of memory is tried again without it.
void GiveBack(MapStores& stores) {
    ReleaseMapData(stores.map);
    stores.text.reset();
}

// What stores hold on to after a map: the records it filled (their pages stay when the store is
// emptied), and with its own text the text's buffer and the table entries it filled.
std::uint64_t Footprint(const MapStores& stores) {
    const MapData& map = stores.map;
    std::uint64_t bytes = std::uint64_t{map.numPlanes} * sizeof(PlaneRecord) +
                          std::uint64_t{map.numFields} * sizeof(FieldRecord) +
                          std::uint64_t{map.numBrushes} * sizeof(BrushRecord) +
                          std::uint64_t{map.numEntities} * sizeof(EntityRecord);
    if (stores.text)
        bytes += stores.text->buffer.capacity + std::uint64_t{map.numPlanes} * sizeof(FaceSource) +
                 std::uint64_t{map.numFields} * sizeof(FieldSource);
    return bytes;
}

// Makes the stores anew after GiveBack; false when there is no room for them.
bool MakeAnew(MapStores& stores, bool keepText) {
    ResetMapData(stores.map);
    if (keepText)
        stores.text = UnlessOutOfMemory(std::unique_ptr<MapText>(), [] { return std::make_unique<MapText>(); });
    return stores.Usable() && (!keepText || stores.text);
}

// What one map gave: how it ended, its console lines and findings, and its outcome.
struct MapRun {
    Completion completion = Completion::Done;
    std::string lines;
    Findings findings;
    MapOutcome outcome;
};

// Runs the work of one map with its lines gathered. The lines printed before an allocation
// failed stay, as they would on a console. A line that cannot get room in its buffer ends the
// map there as out of memory, so that no map is written whose lines were lost.
MapRun RunOneMap(const MapWork& work, std::size_t map, MapStores& stores) {
    MapRun ran;
    std::optional<std::ostringstream> stream;
    ran.completion = UnlessOutOfMemory(Completion::OutOfMemory, [&] {
        stream.emplace();
        stream->exceptions(std::ios::badbit);
        try {
            return work(map, stores, *stream, ran.findings, ran.outcome);
        } catch (const std::ios_base::failure&) {
            return Completion::OutOfMemory;  // a buffer at its longest
        }
    });
    if (stream) ran.lines = UnlessOutOfMemory(std::string(), [&] { return std::move(*stream).str(); });
    // A line cut off where its buffer could not grow is left out whole.
    if (ran.completion == Completion::OutOfMemory) ran.lines.resize(ran.lines.find_last_of('\n') + 1);
    return ran;
}

// One worker: maps until none is left, each in the worker's stores, which keep their room from
// one map to the next.
void WorkOn(MapSchedule& schedule, MapStores& stores, bool keepText, const MapWork& work) {
    // The stores are emptied before each map but the first, not after each: after the last map
    // of the run they are released whole, and emptying them would only touch their pages again.
    // Emptying stores whose arrays are there allocates nothing, so it cannot fail.
    bool filled = false;
    std::uint64_t kept = 0;  // what the stores hold on to, as the schedule counts it
    for (;;) {
        const std::optional<std::size_t> map = schedule.Take();
        if (!map) return;
        if (filled) ResetMapData(stores.map);
        filled = false;
        MapRun ran = RunOneMap(work, *map, stores);
        const Completion completion = ran.completion;
        // Before a map that ran out of memory can be tried again its worker's room goes back,
        // so that the next try, by whichever worker, has it.
        const bool renamed = HasRenamedSinceHandOver();
        const bool giveBack = completion == Completion::OutOfMemory && !renamed;
        const std::uint64_t keptBefore = kept;
        if (giveBack) {
            GiveBack(stores);
            kept = 0;
        } else {
            filled = true;
            kept = std::max(kept, Footprint(stores));
        }
        bool keepRoom = true;
        const MapSchedule::Next next =
            schedule.Finish(*map, std::move(ran.lines), std::move(ran.findings), std::move(ran.outcome), completion,
                            renamed, giveBack, stores.Usable(), keptBefore, kept, keepRoom);
        HandOverRenamed();
        if (next == MapSchedule::Next::Stop) return;
        const bool anew = next == MapSchedule::Next::GoOnWithNewStores || !keepRoom;
        if (!keepRoom && next != MapSchedule::Next::GoOnWithNewStores) {
            GiveBack(stores);
            kept = 0;
            filled = false;
        }
        if (anew && !MakeAnew(stores, keepText)) {
            schedule.Leave();
            return;
        }
    }
}

// A worker of its own thread: its own stores first.
void WorkOnThread(MapSchedule& schedule, std::uint32_t worker, bool keepText, const MapWork& work) {
    // The floating-point environment belongs to each thread.
    SetUpFloatingPoint();
    UseTemporarySlot(worker);
    std::unique_ptr<MapStores> stores =
        UnlessOutOfMemory(std::unique_ptr<MapStores>(), [&] { return std::make_unique<MapStores>(keepText); });
    const bool usable = stores && stores->Usable();
    // What part of the stores it got goes back before the first worker goes on without it.
    if (!usable) stores.reset();
    schedule.Started(usable);
    if (usable) WorkOn(schedule, *stores, keepText, work);
}

}  // namespace

MapStores::MapStores(bool keepText) {
    if (keepText) text = std::make_unique<MapText>();
}

bool MapStores::Usable() const { return HasStorage(map) && (!text || (text->faces && text->fields)); }

void MapOutcome::Add(const MapOutcome& other) {
    read = read || other.read;
    for (const auto& [texture, faces] : other.textures) textures[texture] += faces;
}

std::uint32_t WorkerCount(std::uint32_t jobs, std::size_t mapCount) {
    std::uint32_t workers = jobs;
    if (workers == 0) workers = std::clamp(std::thread::hardware_concurrency(), 1u, kDefaultJobs);
    return static_cast<std::uint32_t>(std::min<std::size_t>(workers, std::max<std::size_t>(mapCount, 1)));
}

Completion RunMaps(std::size_t mapCount, const MapOrder& order, std::uint32_t workers, MapStores& firstStores,
                   bool keepText, const MapWork& work, std::ostream& console, const FindingSink& findingSink,
                   MapOutcome& runOutcome) {
    MapSchedule schedule(mapCount, order, keepText, console, findingSink, runOutcome);
    const std::function<void()> printAtInterrupt = [&schedule] { schedule.PrintAtInterrupt(); };
    PrintOnInterrupt(&printAtInterrupt);
    std::unique_ptr<std::optional<WorkerThread>[]> threads;
    if (workers > 1) {
        ReturnFreedMemoryToTheSystem();
        UnlessOutOfMemory(0, [&] {
            threads = std::make_unique<std::optional<WorkerThread>[]>(workers - 1);
            for (std::uint32_t worker = 1; worker < workers; ++worker) {
                std::optional<WorkerThread>& thread = threads[worker - 1];
                thread.emplace([&schedule, worker, keepText, &work] { WorkOnThread(schedule, worker, keepText, work); },
                               kWorkerStack);
                // The system would not start another thread, or the last one could not get its
                // stores: the workers started do the maps.
                if (!thread->Started() || !schedule.AwaitStarted(worker)) break;
            }
            return 0;
        });
    }
    UseTemporarySlot(0);
    WorkOn(schedule, firstStores, keepText, work);
    threads.reset();  // each waits for its thread
    PrintOnInterrupt(nullptr);
    return schedule.Result();
}

}  // namespace pelmory

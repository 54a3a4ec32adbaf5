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
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <ios>
#include <mutex>
#include <new>
#include <optional>
#include <sstream>
#include <thread>

#include "platform/process.h"
#include "platform/temporary_file.h"
#include "text/results.h"
#include "text/text.h"

namespace pelmory {

namespace {

// How far ahead of the next map to print a worker may start maps, so that the lines waiting
// behind a long map stay few.
constexpr std::size_t kLookAhead = 64;

// What maps processed at the same time may take together, estimated from their file sizes. A
// map of the fixed layout takes about 1.4 bytes per byte of its file while it runs (its records
// and its written text), one whose own text is kept about 3.2 (the text, the table of where its
// faces and fields stand, the records and the written text): so measured for a 5.5 MB map of
// 32767 faces, one worker. With factors of 2 and 4 and this budget two of the largest maps run
// beside smaller ones, and eight workers take a third (kept text) to a fifth (fixed layout) of
// the time of one on the benchmark batch of 200 maps. One map always runs, however large. The
// stores a worker keeps between maps are not counted here: after a large map they stay as large.
constexpr std::uint64_t kMemoryForMaps = 48u << 20;
constexpr std::uint64_t kBytesFactor = 2;
constexpr std::uint64_t kBytesFactorKeepingText = 4;

// What the workers' stores may hold on to together between maps. Each worker keeps the room its
// largest map filled, so that the next map takes no page faults; when what they keep together
// grows past this, the worker that has just finished a large map gives its room back instead.
// Without it eight workers that each met a 5 MB map kept about 11.5 MB each with the map's own
// text, about 95 MiB in all.
constexpr std::uint64_t kMemoryKept = 16u << 20;

// A worker's stack: the maps take little of it (no recursion, no large arrays; a whole run
// fits in 32 KiB), and an address-space limit counts it whole.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kWorkerStack = std::size_t{4} << 20;  // instrumented code takes far more
#else
constexpr std::size_t kWorkerStack = 128 * 1024;
#endif

static_assert(kMaxJobs <= kTemporarySlots, "every worker writes its temporary files in a slot of its own");

class MapSchedule {
public:
    MapSchedule(std::size_t mapCount, const MapOrder& order, bool keepText, std::ostream& console,
                const FindingSink& findingSink, MapOutcome& runOutcome)
        : order_(order), slots_(mapCount), previousAlone_(mapCount, kNone), console_(console), findingSink_(findingSink),
          runOutcome_(runOutcome) {
        const std::uint64_t factor = keepText ? kBytesFactorKeepingText : kBytesFactor;
        for (std::size_t i = 0; i < mapCount; ++i) {
            const std::uint64_t bytes = i < order.bytes.size() ? order.bytes[i] : 0;
            slots_[i].memory = bytes * factor;
        }
        std::size_t alone = kNone;
        for (std::size_t i = 0; i < mapCount; ++i) {
            previousAlone_[i] = alone;
            if (Alone(i)) alone = i;
        }
    }

    // A new worker has its stores, or could not get them. One that has them is counted (the
    // calling thread is counted from the start): the maps running meanwhile, should they run out
    // of memory, may be tried again with fewer.
    void Started(bool withStores) {
        {
            const std::lock_guard lock(mutex_);
            ++started_;
            if (withStores) {
                ++workers_;
                MarkRunningCrowded();
            } else {
                storesRefused_ = true;
            }
        }
        startedChanged_.notify_all();
    }

    // Waits until the started-th worker thread has its stores or could not get them; false in
    // the second case, when no further worker is worth starting.
    bool AwaitStarted(std::uint32_t started) {
        std::unique_lock lock(mutex_);
        startedChanged_.wait(lock, [&] { return started_ >= started; });
        return !storesRefused_;
    }

    // A worker leaves without a map: it could not make its stores anew.
    void Leave() {
        {
            const std::lock_guard lock(mutex_);
            LeaveLocked();
        }
        changed_.notify_all();
    }

    // The next map for a worker, waiting until one may start; nothing when none is left, and
    // the worker has left then.
    std::optional<std::size_t> Take() {
        std::unique_lock lock(mutex_);
        for (;;) {
            while (firstWaiting_ < slots_.size() && slots_[firstWaiting_].state != State::Waiting) ++firstWaiting_;
            if (stopStarting_ || InterruptIsEndingTheRun() || firstWaiting_ >= slots_.size()) {
                LeaveLocked();
                return std::nullopt;
            }
            const std::size_t last = std::min(slots_.size(), printed_ + kLookAhead);
            for (std::size_t i = firstWaiting_; i < last; ++i) {
                if (slots_[i].state == State::Waiting && MayStart(i)) {
                    slots_[i].state = State::Running;
                    slots_[i].crowded = workers_ > 1;
                    ++running_;
                    memoryInUse_ += slots_[i].memory;
                    return i;
                }
            }
            changed_.wait(lock);
        }
    }

    // What a worker does after a map: take the next, take it once its stores are made anew, or
    // stop (it has left).
    enum class Next { GoOn, GoOnWithNewStores, Stop };

    // Hands a map's lines and outcome over, and prints every map that is now next in turn; or
    // puts the map back to be tried again. renamed: whether the map's file was renamed over its
    // target; storesGiven: whether the worker gave its stores back, having run out of memory
    // before that; storesUsable: whether it still has them otherwise.
    //
    // kept tells what the worker's stores hold on to now, before and after the map; the result
    // says through keepRoom whether they may go on holding it (false: the worker gives its room
    // back and makes its stores anew).
    Next Finish(std::size_t map, std::string lines, Findings findings, MapOutcome outcome, Completion completion,
                bool renamed, bool storesGiven, bool storesUsable, std::uint64_t keptBefore, std::uint64_t keptAfter,
                bool& keepRoom) {
        Next next = Next::GoOn;
        keepRoom = true;
        {
            const std::lock_guard lock(mutex_);
            memoryKept_ = memoryKept_ - keptBefore + keptAfter;
            if (memoryKept_ > kMemoryKept && keptAfter > 0) {
                keepRoom = false;
                memoryKept_ -= keptAfter;
                // The worker makes its stores anew: the maps running meanwhile may be tried
                // again with fewer workers, as beside a worker that starts.
                MarkRunningCrowded();
            }
            Slot& slot = slots_[map];
            --running_;
            memoryInUse_ -= slot.memory;
            if (storesGiven && slot.crowded && !InterruptIsEndingTheRun()) {
                slot.state = State::Waiting;
                firstWaiting_ = std::min(firstWaiting_, map);
                next = workers_ > 1 ? Next::Stop : Next::GoOnWithNewStores;
            } else {
                // Stores that could not be emptied: the worker leaves, and when it is the last
                // the run ends after this map.
                if (completion == Completion::Done && !storesGiven && !storesUsable) {
                    if (workers_ > 1) {
                        next = Next::Stop;
                    } else {
                        completion = Completion::OutOfMemory;
                    }
                }
                slot.printable = renamed || !InterruptIsEndingTheRun();
                slot.lines = std::move(lines);
                slot.findings = std::move(findings);
                slot.outcome = std::move(outcome);
                slot.completion = completion;
                slot.state = State::Done;
                while (firstUnfinished_ < slots_.size() && slots_[firstUnfinished_].state == State::Done)
                    ++firstUnfinished_;
                if (completion == Completion::OutOfMemory) stopStarting_ = true;
                PrintReady();
            }
            if (next == Next::Stop) {
                // A worker that leaves frees its stores.
                if (keepRoom) memoryKept_ -= keptAfter;
                LeaveLocked();
            }
        }
        changed_.notify_all();
        return next;
    }

    // What an interrupt prints once the maps whose files were renamed have handed their lines
    // over: the lines of every map still to print that is to be printed, in map order. The run
    // ends with it, so the outcomes are left.
    void PrintAtInterrupt() {
        const std::lock_guard lock(mutex_);
        for (; printed_ < slots_.size(); ++printed_) {
            const Slot& slot = slots_[printed_];
            if (slot.state == State::Done && slot.printable) Print(slot);
        }
    }

    Completion Result() {
        const std::lock_guard lock(mutex_);
        return result_;
    }

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    enum class State { Waiting, Running, Done };
    struct Slot {
        State state = State::Waiting;
        std::string lines;
        Findings findings;
        MapOutcome outcome;
        Completion completion = Completion::Done;
        std::uint64_t memory = 0;  // the estimate for the map while it runs
        // False for a map that finished after an interrupt began to end the run without
        // renaming a file: what it says may not be true (a write cut off says it failed).
        bool printable = true;
        bool crowded = false;  // ran while another worker held stores
    };

    // The maps running now ran while another worker held stores.
    void MarkRunningCrowded() {
        for (std::size_t i = firstUnfinished_; i < slots_.size() && i < printed_ + kLookAhead; ++i)
            if (slots_[i].state == State::Running) slots_[i].crowded = true;
    }

    // A worker leaves. When the last one leaves with maps not started, those end the run as out
    // of memory (unless an interrupt is ending it).
    void LeaveLocked() {
        --workers_;
        if (workers_ > 0 || stopStarting_ || InterruptIsEndingTheRun()) return;
        for (std::size_t i = firstWaiting_; i < slots_.size(); ++i) {
            if (slots_[i].state != State::Waiting) continue;
            result_ = Completion::OutOfMemory;
            stopStarting_ = true;
            PrintReady();
            return;
        }
    }

    void Print(const Slot& slot) {
        console_.write(slot.lines.data(), static_cast<std::streamsize>(slot.lines.size()));
        console_.flush();
        if (!slot.findings.empty()) findingSink_(slot.findings);
    }

    bool Alone(std::size_t map) const { return map < order_.alone.size() && order_.alone[map]; }

    bool MayStart(std::size_t map) const {
        if (running_ > 0 && memoryInUse_ + slots_[map].memory > kMemoryForMaps) return false;
        if (Alone(map) && firstUnfinished_ < map) return false;
        const std::size_t alone = previousAlone_[map];
        if (alone != kNone && slots_[alone].state != State::Done) return false;
        if (map < order_.after.size())
            for (const std::uint32_t earlier : order_.after[map])
                if (slots_[earlier].state != State::Done) return false;
        return true;
    }

    // Prints the maps that are done and next in turn, in map order. After a map that ran out of
    // memory no map starts; the maps running then finish and are printed too, since their files
    // may have been written, and the maps that never started are passed over.
    void PrintReady() {
        while (printed_ < slots_.size()) {
            Slot& slot = slots_[printed_];
            if (slot.state == State::Waiting && stopStarting_) {
                ++printed_;
                continue;
            }
            if (slot.state != State::Done) break;
            if (!slot.printable) {
                ++printed_;
                continue;
            }
            Print(slot);
            slot.lines = std::string();
            slot.findings = Findings();
            const Completion added = UnlessOutOfMemory(Completion::OutOfMemory, [&] {
                runOutcome_.Add(slot.outcome);
                return Completion::Done;
            });
            slot.outcome = MapOutcome();
            ++printed_;
            if (slot.completion == Completion::OutOfMemory || added == Completion::OutOfMemory) {
                result_ = Completion::OutOfMemory;
                stopStarting_ = true;
            }
        }
    }

    const MapOrder& order_;
    std::vector<Slot> slots_;
    std::vector<std::size_t> previousAlone_;  // the last map before each that runs alone
    std::ostream& console_;
    const FindingSink& findingSink_;
    MapOutcome& runOutcome_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t firstWaiting_ = 0;
    std::size_t firstUnfinished_ = 0;
    std::size_t printed_ = 0;
    bool stopStarting_ = false;  // after a map that ran out of memory
    std::uint32_t workers_ = 1;  // those with stores that have not left
    std::uint32_t started_ = 0;  // threads that have their stores or could not get them
    bool storesRefused_ = false;
    std::condition_variable startedChanged_;
    std::uint32_t running_ = 0;
    std::uint64_t memoryInUse_ = 0;  // the estimates of the running maps
    std::uint64_t memoryKept_ = 0;   // what the workers' stores hold on to between maps
    Completion result_ = Completion::Done;
};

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
        bytes += stores.text->capacity + std::uint64_t{map.numPlanes} * sizeof(FaceSource) +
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

// One worker: maps until none is left, each in the worker's stores, which keep their room from
// one map to the next.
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

// Maps processed on worker threads, their console lines printed in map order.
//
// Every worker has its own stores and takes the first map that may start; a map's console lines
// go to a buffer of its own and are printed by the calling thread once it and every map before
// it are done. Workers that cannot get stores or a thread simply leave the maps to the others.
#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <new>
#include <optional>
#include <sstream>
#include <system_error>
#include <thread>

#include "driver/driver.h"
#include "platform/process.h"
#include "platform/temporary_file.h"
#include "text/text.h"

namespace pelmory {

namespace {

// How far ahead of the next map to print a worker may start maps, so that the lines waiting
// behind a long map stay few.
constexpr std::size_t kLookAhead = 64;

// What maps processed at the same time may take together, estimated from their file sizes: a
// map takes about 1.8 bytes per byte of its file while it runs (its records and its written
// text), and each worker keeps up to a megabyte or two between maps; with a factor of 2 and
// this budget, eight workers peaked at 28 to 32 MiB on batches of maps up to 5 MB. One map
// always runs, however large. A map whose own text is kept takes its text, the table of where
// its faces and fields stand, and its written text besides (about 3.5 bytes per byte).
constexpr std::uint64_t kMemoryForMaps = 24u << 20;
constexpr std::uint64_t kBytesFactor = 2;
constexpr std::uint64_t kBytesFactorKeepingText = 6;

// The planes a worker's store may have filled and still keep its pages for the next map.
constexpr std::uint32_t kPlanesKept = 1024;

static_assert(kMaxJobs <= kTemporarySlots, "every worker writes its temporary files in a slot of its own");

class MapSchedule {
public:
    MapSchedule(std::size_t mapCount, const MapOrder& order, bool keepText)
        : order_(order), slots_(mapCount), previousAlone_(mapCount, kNone) {
        const std::uint64_t factor = keepText ? kBytesFactorKeepingText : kBytesFactor;
        for (std::size_t i = 0; i < mapCount; ++i) {
            const std::uint64_t bytes = i < order.bytes.size() ? order.bytes[i] : 0;
            slots_[i].memory = bytes * factor;
        }
        std::size_t alone = kNone;
        for (std::size_t i = 0; i < mapCount; ++i) {
            previousAlone_[i] = alone;
            if (order.alone[i]) alone = i;
        }
    }

    // The next map for a worker, waiting until one may start; nothing when none is left.
    std::optional<std::size_t> Take() {
        std::unique_lock lock(mutex_);
        for (;;) {
            while (firstWaiting_ < End() && slots_[firstWaiting_].state != State::Waiting) ++firstWaiting_;
            if (firstWaiting_ >= End()) return std::nullopt;
            const std::size_t last = std::min(End(), printed_ + kLookAhead);
            for (std::size_t i = firstWaiting_; i < last; ++i) {
                if (slots_[i].state == State::Waiting && MayStart(i)) {
                    slots_[i].state = State::Running;
                    ++running_;
                    memoryInUse_ += slots_[i].memory;
                    return i;
                }
            }
            changed_.wait(lock);
        }
    }

    void Finish(std::size_t map, std::string lines, MapOutcome outcome, Completion completion) {
        {
            const std::lock_guard lock(mutex_);
            Slot& slot = slots_[map];
            slot.lines = std::move(lines);
            slot.outcome = std::move(outcome);
            slot.completion = completion;
            slot.state = State::Done;
            --running_;
            memoryInUse_ -= slot.memory;
            while (firstUnfinished_ < slots_.size() && slots_[firstUnfinished_].state == State::Done)
                ++firstUnfinished_;
            if (completion == Completion::OutOfMemory) stopAt_ = std::min(stopAt_, map + 1);
        }
        changed_.notify_all();
    }

    void WorkerLeft() {
        {
            const std::lock_guard lock(mutex_);
            ++workersLeft_;
        }
        changed_.notify_all();
    }

    // Waits until map is done and hands its lines and outcome over; OutOfMemory also when every
    // worker has left without doing it.
    Completion Collect(std::size_t map, std::uint32_t workers, std::string& lines, MapOutcome& outcome) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return slots_[map].state == State::Done || workersLeft_ == workers; });
        Slot& slot = slots_[map];
        if (slot.state != State::Done) return Completion::OutOfMemory;
        lines = std::move(slot.lines);
        outcome = std::move(slot.outcome);
        return slot.completion;
    }

    void Printed(std::size_t map) {
        {
            const std::lock_guard lock(mutex_);
            printed_ = map + 1;
        }
        changed_.notify_all();
    }

    // No map starts any more; those running finish.
    void Stop() {
        {
            const std::lock_guard lock(mutex_);
            stopAt_ = 0;
        }
        changed_.notify_all();
    }

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    enum class State { Waiting, Running, Done };
    struct Slot {
        State state = State::Waiting;
        std::string lines;
        MapOutcome outcome;
        Completion completion = Completion::Done;
        std::uint64_t memory = 0;  // the estimate for the map while it runs
    };

    std::size_t End() const { return std::min(slots_.size(), stopAt_); }

    bool MayStart(std::size_t map) const {
        if (running_ > 0 && memoryInUse_ + slots_[map].memory > kMemoryForMaps) return false;
        if (order_.alone[map] && firstUnfinished_ < map) return false;
        const std::size_t alone = previousAlone_[map];
        if (alone != kNone && slots_[alone].state != State::Done) return false;
        for (const std::uint32_t earlier : order_.after[map])
            if (slots_[earlier].state != State::Done) return false;
        return true;
    }

    const MapOrder& order_;
    std::vector<Slot> slots_;
    std::vector<std::size_t> previousAlone_;  // the last map before each that runs alone
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t firstWaiting_ = 0;
    std::size_t firstUnfinished_ = 0;
    std::size_t printed_ = 0;
    std::size_t stopAt_ = static_cast<std::size_t>(-1);  // no map from here on starts
    std::uint32_t workersLeft_ = 0;
    std::uint32_t running_ = 0;
    std::uint64_t memoryInUse_ = 0;  // the estimates of the running maps
};

// One worker: its own stores (or given ones), then maps until none is left.
void Work(MapSchedule& schedule, std::uint32_t worker, MapStores* given, bool keepText, const MapWork& work) {
    // The floating-point environment belongs to each thread.
    SetUpFloatingPoint();
    UseTemporarySlot(worker);
    std::unique_ptr<MapStores> own;
    MapStores* stores = given;
    if (!stores) {
        own = UnlessOutOfMemory(std::unique_ptr<MapStores>(), [&] { return std::make_unique<MapStores>(keepText); });
        if (own && own->Usable()) stores = own.get();
    }
    while (stores) {
        const std::optional<std::size_t> map = schedule.Take();
        if (!map) break;
        // The lines printed before an allocation failed stay, as on the console of a run one
        // map at a time.
        std::optional<std::ostringstream> stream;
        MapOutcome outcome;
        Completion completion = UnlessOutOfMemory(Completion::OutOfMemory, [&] {
            stream.emplace();
            return work(*map, *stores, *stream, outcome);
        });
        std::string lines;
        if (stream) lines = UnlessOutOfMemory(std::string(), [&] { return std::move(*stream).str(); });
        // A store that a large map filled far gives its pages back, and so does its text: kept,
        // every worker's stores would stay as large as the largest map it ever took.
        if (stores->map.numPlanes > kPlanesKept) {
            ReleaseMapData(stores->map);
            stores->text.reset();
            if (keepText)
                stores->text = UnlessOutOfMemory(std::unique_ptr<MapText>(), [] { return std::make_unique<MapText>(); });
        }
        ResetMapData(stores->map);
        // Stores that could not be emptied or made again end the run after this map, as they
        // would one map at a time.
        if (!stores->Usable() || (keepText && !stores->text)) {
            completion = Completion::OutOfMemory;
            stores = nullptr;
        }
        schedule.Finish(*map, std::move(lines), std::move(outcome), completion);
    }
    schedule.WorkerLeft();
}

}  // namespace

std::uint32_t WorkerCount(std::uint32_t jobs, std::size_t mapCount) {
    std::uint32_t workers = jobs;
    if (workers == 0) workers = std::clamp(std::thread::hardware_concurrency(), 1u, kDefaultJobs);
    return static_cast<std::uint32_t>(std::min<std::size_t>(workers, std::max<std::size_t>(mapCount, 1)));
}

ParallelRun RunMapsInParallel(std::size_t mapCount, const MapOrder& order, std::uint32_t workers,
                              MapStores& firstStores, bool keepText, const MapWork& work,
                              std::ostream& console, MapOutcome& runOutcome) {
    ReturnFreedMemoryToTheSystem();
    MapSchedule schedule(mapCount, order, keepText);
    std::vector<std::thread> threads;
    threads.reserve(workers);
    for (std::uint32_t worker = 0; worker < workers; ++worker) {
        MapStores* const given = worker == 0 ? &firstStores : nullptr;
        try {
            threads.emplace_back(Work, std::ref(schedule), worker, given, keepText, std::cref(work));
        } catch (const std::system_error&) {
            break;  // the system would not start another thread
        } catch (const std::bad_alloc&) {
            break;
        }
    }
    if (threads.empty()) return ParallelRun::NotStarted;
    const auto started = static_cast<std::uint32_t>(threads.size());

    ParallelRun result = ParallelRun::Done;
    for (std::size_t map = 0; map < mapCount; ++map) {
        std::string lines;
        MapOutcome outcome;
        const Completion completion = schedule.Collect(map, started, lines, outcome);
        console.write(lines.data(), static_cast<std::streamsize>(lines.size()));
        console.flush();
        const Completion added = UnlessOutOfMemory(Completion::OutOfMemory, [&] {
            runOutcome.Add(outcome);
            return Completion::Done;
        });
        if (completion == Completion::OutOfMemory || added == Completion::OutOfMemory) {
            result = ParallelRun::OutOfMemory;
            schedule.Stop();
            break;
        }
        schedule.Printed(map);
    }
    for (std::thread& thread : threads) thread.join();
    return result;
}

}  // namespace pelmory

// The maps of a run, taken by workers, their console lines printed in map order.
//
// Every worker has its own stores and takes the first map that may start; a map's console lines
// go to a buffer of its own and are printed, by the worker that finishes the last map they
// waited for, once the map and every map before it are done. The calling thread is the first
// worker, so a run with one worker is the same loop without a thread; workers that cannot get
// stores or a thread simply leave the maps to the others.
//
// A map whose file was renamed over its target is always printed: when an interrupt ends the
// run, it waits for such a map to hand its lines over (platform/temporary_file.h), and then
// prints, in map order, the maps finished before it came and those whose file was renamed.
#include "driver/map_loop.h"

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <ios>
#include <cstdint>
#include <mutex>
#include <new>
#include <optional>
#include <sstream>
#include <system_error>
#include <thread>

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
// text); with a factor of 2 and this budget, eight workers peaked at 28 to 32 MiB on batches of
// maps up to 5 MB. One map always runs, however large. A map whose own text is kept takes its
// text, the table of where its faces and fields stand, and its written text besides (about 3.5
// bytes per byte).
constexpr std::uint64_t kMemoryForMaps = 24u << 20;
constexpr std::uint64_t kBytesFactor = 2;
constexpr std::uint64_t kBytesFactorKeepingText = 6;

static_assert(kMaxJobs <= kTemporarySlots, "every worker writes its temporary files in a slot of its own");

class MapSchedule {
public:
    MapSchedule(std::size_t mapCount, const MapOrder& order, bool keepText, std::ostream& console,
                std::ostream& errors, MapOutcome& runOutcome)
        : order_(order), slots_(mapCount), previousAlone_(mapCount, kNone), console_(console), errors_(errors),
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

    // The next map for a worker, waiting until one may start; nothing when none is left.
    std::optional<std::size_t> Take() {
        std::unique_lock lock(mutex_);
        for (;;) {
            while (firstWaiting_ < slots_.size() && slots_[firstWaiting_].state != State::Waiting) ++firstWaiting_;
            if (stopStarting_ || InterruptIsEndingTheRun() || firstWaiting_ >= slots_.size()) return std::nullopt;
            const std::size_t last = std::min(slots_.size(), printed_ + kLookAhead);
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

    // Hands a map's lines and outcome over, and prints every map that is now next in turn.
    // renamed: whether the map's file was renamed over its target.
    void Finish(std::size_t map, std::string lines, std::string warnings, MapOutcome outcome, Completion completion,
                bool renamed) {
        {
            const std::lock_guard lock(mutex_);
            Slot& slot = slots_[map];
            slot.printable = renamed || !InterruptIsEndingTheRun();
            slot.lines = std::move(lines);
            slot.warnings = std::move(warnings);
            slot.outcome = std::move(outcome);
            slot.completion = completion;
            slot.state = State::Done;
            --running_;
            memoryInUse_ -= slot.memory;
            while (firstUnfinished_ < slots_.size() && slots_[firstUnfinished_].state == State::Done)
                ++firstUnfinished_;
            if (completion == Completion::OutOfMemory) stopStarting_ = true;
            PrintReady();
        }
        changed_.notify_all();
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
        std::string warnings;
        MapOutcome outcome;
        Completion completion = Completion::Done;
        std::uint64_t memory = 0;  // the estimate for the map while it runs
        // False for a map that finished after an interrupt began to end the run without
        // renaming a file: what it says may not be true (a write cut off says it failed).
        bool printable = true;
    };

    void Print(const Slot& slot) {
        console_.write(slot.lines.data(), static_cast<std::streamsize>(slot.lines.size()));
        console_.flush();
        if (!slot.warnings.empty()) {
            errors_.write(slot.warnings.data(), static_cast<std::streamsize>(slot.warnings.size()));
            errors_.flush();
        }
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
            slot.warnings = std::string();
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
    std::ostream& errors_;
    MapOutcome& runOutcome_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t firstWaiting_ = 0;
    std::size_t firstUnfinished_ = 0;
    std::size_t printed_ = 0;
    bool stopStarting_ = false;  // after a map that ran out of memory
    std::uint32_t running_ = 0;
    std::uint64_t memoryInUse_ = 0;  // the estimates of the running maps
    Completion result_ = Completion::Done;
};

// One worker: maps until none is left, each in the worker's stores, which keep their room from
// one map to the next.
void WorkOn(MapSchedule& schedule, MapStores& stores, const MapWork& work) {
    bool usable = true;
    while (usable) {
        const std::optional<std::size_t> map = schedule.Take();
        if (!map) break;
        // The lines printed before an allocation failed stay, as they would on a console. A
        // line that cannot get room in its buffer ends the map there as out of memory, so that
        // no map is written whose lines were lost.
        std::optional<std::ostringstream> stream;
        std::optional<std::ostringstream> errorStream;
        MapOutcome outcome;
        Completion completion = UnlessOutOfMemory(Completion::OutOfMemory, [&] {
            stream.emplace();
            stream->exceptions(std::ios::badbit);
            errorStream.emplace();
            errorStream->exceptions(std::ios::badbit);
            try {
                return work(*map, stores, *stream, *errorStream, outcome);
            } catch (const std::ios_base::failure&) {
                return Completion::OutOfMemory;  // a buffer at its longest
            }
        });
        std::string lines;
        std::string warnings;
        if (stream) lines = UnlessOutOfMemory(std::string(), [&] { return std::move(*stream).str(); });
        if (errorStream) warnings = UnlessOutOfMemory(std::string(), [&] { return std::move(*errorStream).str(); });
        ResetMapData(stores.map);
        // Stores that could not be emptied end the run after this map.
        if (!stores.Usable()) {
            completion = Completion::OutOfMemory;
            usable = false;
        }
        schedule.Finish(*map, std::move(lines), std::move(warnings), std::move(outcome), completion,
                        HasRenamedSinceHandOver());
        HandOverRenamed();
    }
}

// A worker of its own thread: its own stores first.
void WorkOnThread(MapSchedule& schedule, std::uint32_t worker, bool keepText, const MapWork& work) {
    // The floating-point environment belongs to each thread.
    SetUpFloatingPoint();
    UseTemporarySlot(worker);
    const std::unique_ptr<MapStores> stores =
        UnlessOutOfMemory(std::unique_ptr<MapStores>(), [&] { return std::make_unique<MapStores>(keepText); });
    if (stores && stores->Usable()) WorkOn(schedule, *stores, work);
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
                   bool keepText, const MapWork& work, std::ostream& console, std::ostream& errors,
                   MapOutcome& runOutcome) {
    MapSchedule schedule(mapCount, order, keepText, console, errors, runOutcome);
    const std::function<void()> printAtInterrupt = [&schedule] { schedule.PrintAtInterrupt(); };
    PrintOnInterrupt(&printAtInterrupt);
    std::vector<std::thread> threads;
    if (workers > 1) {
        ReturnFreedMemoryToTheSystem();
        try {
            threads.reserve(workers - 1);
            for (std::uint32_t worker = 1; worker < workers; ++worker)
                threads.emplace_back(WorkOnThread, std::ref(schedule), worker, keepText, std::cref(work));
        } catch (const std::system_error&) {
            // The system would not start another thread: the workers started do the maps.
        } catch (const std::bad_alloc&) {
        }
    }
    UseTemporarySlot(0);
    WorkOn(schedule, firstStores, work);
    for (std::thread& thread : threads) thread.join();
    PrintOnInterrupt(nullptr);
    return schedule.Result();
}

}  // namespace pelmory

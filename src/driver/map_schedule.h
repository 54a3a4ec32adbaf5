// The schedule of the maps of a run: which map a worker takes next, how many run at once within
// the memory estimate, and the printing of each map's lines and findings in map order. Internal
// to the map loop.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "driver/map_loop.h"
#include "platform/temporary_file.h"
#include "text/results.h"

namespace pelmory::schedule {

// How far ahead of the next map to print a worker may start maps, so that the lines waiting
// behind a long map stay few.
constexpr std::size_t kLookAhead = 64;

// What maps processed at the same time may take together, estimated from their file sizes: a
// map takes a little more than its file's size while it runs in the fixed layout (its records
// and its written text), and about three times it when its own text is kept (the text, the table
// of where its faces and fields stand, the records and the written text); the factors round
// those up. The budget lets two of the largest maps run beside smaller ones (bench/README.md
// gives the batch figures). One map always runs, however large. The stores a worker keeps
// between maps are not counted here: after a large map they stay as large.
constexpr std::uint64_t kMemoryForMaps = 48u << 20;
constexpr std::uint64_t kBytesFactor = 2;
constexpr std::uint64_t kBytesFactorKeepingText = 4;

// What the workers' stores may hold on to together between maps. Each worker keeps the room its
// largest map filled, so that the next map takes no page faults; when what they keep together
// grows past this, the worker that has just finished a large map gives its room back instead:
// without it, eight workers that each met a large map would each keep that map's room.
constexpr std::uint64_t kMemoryKept = 16u << 20;

// A worker's stack: the maps take little of it (no recursion, no large arrays), and an
// address-space limit counts it whole.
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

}  // namespace pelmory::schedule

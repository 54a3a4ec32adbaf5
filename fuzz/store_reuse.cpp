// Linked into the whole-run target only: the map store's arrays, which every run allocates
// whole and frees at its end, are kept from one execution to the next instead.
//
// Under the address sanitizer an array of that size is a fresh mapping each time, and mapping
// it, marking its shadow and unmapping it again took about two thirds of a small execution. Here a
// freed store array stays allocated and becomes the answer to the next request of its shape;
// meanwhile its pages are given back to the system (so they read as zero again, as calloc
// promises) and it is poisoned, so that a use after the run freed it is still reported. The
// sanitizer's own redzones around it stay as they are.
//
// This replaces calloc and free for the whole process. The sanitizer's definitions are weak;
// these take their place and hand every other request to them unchanged.
#include <sanitizer/asan_interface.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "map/map.h"
#include "support.h"

extern "C" void* __interceptor_calloc(std::size_t count, std::size_t size);
extern "C" void __interceptor_free(void* block);

namespace {

using namespace pelmory;

struct Shape {
    std::size_t count;
    std::size_t size;
};

// The arrays of MapData and of MapText, as their allocations ask for them.
constexpr Shape kStoreShapes[] = {
    {kMaxEntities, sizeof(EntityRecord)}, {kMaxPlanes, sizeof(PlaneRecord)},
    {kMaxBrushes, sizeof(BrushRecord)},   {kMaxFields, sizeof(FieldRecord)},
    {kMaxPlanes, sizeof(FaceSource)},     {kMaxFields, sizeof(FieldSource)},
};

bool IsStoreShape(std::size_t count, std::size_t size) {
    for (const Shape& shape : kStoreShapes)
        if (shape.count == count && shape.size == size) return true;
    return false;
}

// Room for the arrays of four stores alive at once (a run of several maps gives each worker
// its own); an array beyond them is allocated and freed as usual.
constexpr int kSlots = 16;

struct Slot {
    std::atomic<void*> block{nullptr};  // set once; read without the lock by free
    std::size_t bytes = 0;
    bool inUse = false;
};

Slot slots[kSlots];
std::mutex slotsMutex;  // constant-initialised, so usable before any constructor has run

// Makes a kept array read as zero again: its whole pages are given back to the system, which
// maps zero pages there on the next touch; the parts of pages at its ends are cleared.
void Clear(void* block, std::size_t bytes) {
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t end = begin + bytes;
    const std::uintptr_t firstPage = (begin + page - 1) / page * page;
    const std::uintptr_t lastPage = end / page * page;
    if (firstPage >= lastPage || madvise(reinterpret_cast<void*>(firstPage), lastPage - firstPage, MADV_DONTNEED) != 0) {
        std::memset(block, 0, bytes);
        return;
    }
    std::memset(block, 0, firstPage - begin);
    std::memset(reinterpret_cast<void*>(lastPage), 0, end - lastPage);
}

}  // namespace

extern "C" void* calloc(std::size_t count, std::size_t size) {
    if (!IsStoreShape(count, size)) return __interceptor_calloc(count, size);
    const std::size_t bytes = count * size;
    {
        const std::lock_guard<std::mutex> lock(slotsMutex);
        for (Slot& slot : slots) {
            void* const block = slot.block.load(std::memory_order_relaxed);
            if (block != nullptr && !slot.inUse && slot.bytes == bytes) {
                slot.inUse = true;
                __asan_unpoison_memory_region(block, bytes);
                return block;
            }
        }
    }
    void* const block = __interceptor_calloc(count, size);
    if (block == nullptr) return nullptr;
    const std::lock_guard<std::mutex> lock(slotsMutex);
    for (Slot& slot : slots) {
        if (slot.block.load(std::memory_order_relaxed) == nullptr) {
            slot.bytes = bytes;
            slot.inUse = true;
            slot.block.store(block, std::memory_order_release);
            break;
        }
    }
    return block;
}

extern "C" void free(void* block) {
    if (block != nullptr) {
        for (Slot& slot : slots) {
            if (slot.block.load(std::memory_order_acquire) != block) continue;
            const std::lock_guard<std::mutex> lock(slotsMutex);
            if (!slot.inUse) pelmory::fuzz::Fail("a store array was freed twice");
            Clear(block, slot.bytes);
            __asan_poison_memory_region(block, slot.bytes);
            slot.inUse = false;
            return;
        }
    }
    __interceptor_free(block);
}

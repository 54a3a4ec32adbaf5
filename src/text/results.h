// How running out of memory becomes a result: the one place where std::bad_alloc is caught.
#pragma once

#include <new>
#include <utility>

namespace pelmory {

// How an operation ended whose only way to fail is running out of memory.
enum class Completion { Done, OutOfMemory };

// The result of work, or onOutOfMemory when an allocation inside it failed. Every operation
// that one subsystem offers another runs its body through this, so that a failed allocation
// comes back as a result and no exception crosses a subsystem's boundary; the run then ends
// with "Out of memory".
template <typename Result, typename Work>
Result UnlessOutOfMemory(Result onOutOfMemory, Work&& work) noexcept {
    try {
        return std::forward<Work>(work)();
    } catch (const std::bad_alloc&) {
        return onOutOfMemory;
    }
}

}  // namespace pelmory

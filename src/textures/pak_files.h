// A game folder's pak files: pak0.pak, pak1.pak, ... up to the first number that cannot be
// opened, each directory read once, and the pak files a run keeps open.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "textures/texture_sources.h"

namespace pelmory::texture_detail {

// The pak files a run has open, a few at most: the most recently used are kept and a pak is
// opened again when it is needed once more, so that a game folder of many paks holds no more
// than these open. Safe to use from several threads at once.
class OpenPaks {
public:
    static constexpr std::size_t kMostOpen = 4;

    // The pak named fileName, open, when it is the file of size bytes its directory was read
    // from; else nothing, and why in problem.
    std::shared_ptr<const ReadableFile> Open(const std::string& fileName, std::uint64_t size, std::string& problem);
    // Keeps a pak just opened among those open.
    void Keep(const std::string& fileName, std::shared_ptr<const ReadableFile> file);

private:
    std::mutex mutex_;
    std::vector<std::pair<std::string, std::shared_ptr<const ReadableFile>>> open_;  // most recent last
};

// One pak of a game folder as its directory was read.
struct PakListing {
    std::string reportName;  // as SourceName gives it
    std::string fileName;
    std::uint64_t size = 0;
};

// Where an entry's file lies in its pak.
struct PakEntryAt {
    std::uint32_t pak = 0;
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
};

// The paks of one game folder: the entries whose names are those of texture files (below
// textures/, ending in the extension of a kind), by their comparable name.
class PakSequence {
public:
    // Reads the paks of folder the first time it is called; every later call returns when that
    // is done. Safe to call from several threads at once; a read that throws is made again by
    // the next call.
    void ReadOnce(const std::string& folder, OpenPaks& open, BadFileList& bad);
    // Whether ReadOnce has been done; only then may the paks be asked about.
    bool Read() const { return read_.load(std::memory_order_acquire); }

    const PakListing& Pak(std::uint32_t number) const { return paks_[number]; }
    // The entries named name (comparable), in pak order and within a pak in directory order.
    std::vector<PakEntryAt> EntriesNamed(const std::string& name) const;
    // Every entry name held, each once, in no set order.
    std::vector<std::string_view> Names() const;

private:
    struct Located {
        PakEntryAt at;
        std::uint32_t next = 0;  // the next entry of the same name, or 0 for none
    };
    struct Chain {
        std::uint32_t first = 0;
        std::uint32_t last = 0;
    };
    void ReadAll(const std::string& folder, OpenPaks& open, BadFileList& bad);

    std::once_flag once_;
    std::atomic<bool> read_{false};
    std::vector<PakListing> paks_;
    std::vector<Located> located_;  // from 1 on; 0 ends a chain
    std::unordered_map<std::string, Chain> byName_;
};

}  // namespace pelmory::texture_detail

// Reading the directories of a game folder's paks, and keeping a few paks open.
#include "textures/pak_files.h"

#include <algorithm>

namespace pelmory::texture_detail {

namespace {

// The texture file entries of one pak, in directory order, when its header and directory can
// be read; bad ones are passed over, and the first one's reason is told.
bool ReadDirectory(const ReadableFile& file, const PakListing& pak, BadFileList& bad,
                   std::vector<std::pair<std::string, PakEntryAt>>& entries, std::uint32_t number) {
    char header[kPakHeaderBytes] = {};
    const std::size_t headerBytes = static_cast<std::size_t>(std::min<std::uint64_t>(pak.size, kPakHeaderBytes));
    PakDirectory directory;
    const std::string problem = ReadWhole(file, header, headerBytes, 0)
                                    ? ReadPakHeader(std::string_view(header, headerBytes), pak.size, directory)
                                    : "cannot be read";
    if (!problem.empty()) {
        bad.Add(pak.reportName, problem);
        return false;
    }
    // The directory is read in parts, so that a large one needs no buffer of its size.
    constexpr std::uint64_t kEntriesAtOnce = 1024;
    std::vector<unsigned char> part(kEntriesAtOnce * kPakEntryBytes);
    std::string entryProblem;
    PakEntry entry;
    for (std::uint64_t first = 0; first < directory.entries; first += kEntriesAtOnce) {
        const std::uint64_t count = std::min(kEntriesAtOnce, directory.entries - first);
        if (!ReadWhole(file, part.data(), static_cast<std::size_t>(count * kPakEntryBytes),
                       directory.offset + first * kPakEntryBytes)) {
            bad.Add(pak.reportName, "its directory cannot be read");
            return false;
        }
        for (std::uint64_t i = 0; i < count; ++i) {
            std::string problemOfEntry = ReadPakEntry(part.data() + i * kPakEntryBytes, pak.size, entry);
            if (!problemOfEntry.empty()) {
                if (entryProblem.empty()) entryProblem = std::move(problemOfEntry);
            } else if (TextureOfFileName(entry.name)) {
                entries.emplace_back(entry.name, PakEntryAt{number, entry.offset, entry.length});
            }
        }
    }
    if (!entryProblem.empty()) bad.Add(pak.reportName, entryProblem + "; such entries were skipped");
    return true;
}

}  // namespace

std::shared_ptr<const ReadableFile> OpenPaks::Open(const std::string& fileName, std::uint64_t size,
                                                   std::string& problem) {
    {
        const std::lock_guard lock(mutex_);
        const auto at = std::find_if(open_.begin(), open_.end(), [&](const auto& kept) { return kept.first == fileName; });
        if (at != open_.end()) {
            std::shared_ptr<const ReadableFile> file = at->second;
            std::rotate(at, at + 1, open_.end());
            return file;
        }
    }
    auto file = std::make_shared<const ReadableFile>(fileName);
    if (!file->IsOpen()) {
        problem = file->Failure();
        return nullptr;
    }
    if (file->Size() != size) {
        problem = "changed since its directory was read";
        return nullptr;
    }
    Keep(fileName, file);
    return file;
}

void OpenPaks::Keep(const std::string& fileName, std::shared_ptr<const ReadableFile> file) {
    const std::lock_guard lock(mutex_);
    std::erase_if(open_, [&](const auto& kept) { return kept.first == fileName; });
    if (open_.size() >= kMostOpen) open_.erase(open_.begin());
    open_.emplace_back(fileName, std::move(file));
}

void PakSequence::ReadOnce(const std::string& folder, OpenPaks& open, BadFileList& bad) {
    std::call_once(once_, [&] {
        ReadAll(folder, open, bad);
        read_.store(true, std::memory_order_release);
    });
}

// Built aside and put in place whole, so that a read that runs out of memory leaves nothing half
// made for the next try.
void PakSequence::ReadAll(const std::string& folder, OpenPaks& open, BadFileList& bad) {
    std::vector<PakListing> paks;
    std::vector<Located> located(1);
    std::unordered_map<std::string, Chain> byName;
    std::vector<std::pair<std::string, PakEntryAt>> entries;
    for (std::uint32_t number = 0;; ++number) {
        PakListing pak{SourceName(folder, static_cast<std::int32_t>(number)),
                       folder + "/pak" + std::to_string(number) + ".pak", 0};
        // The sequence ends at the first pak that cannot be opened, for whatever reason: a
        // folder that cannot be reached (a link loop, no permission, a name too long) would
        // otherwise give the same failure for every number.
        auto file = std::make_shared<const ReadableFile>(pak.fileName);
        if (!file->IsOpen()) {
            if (!file->Missing()) bad.Add(pak.reportName, std::string(file->Failure()));
            break;
        }
        pak.size = file->Size();
        entries.clear();
        if (ReadDirectory(*file, pak, bad, entries, number)) {
            for (auto& [name, at] : entries) {
                const auto index = static_cast<std::uint32_t>(located.size());
                located.push_back({at, 0});
                const auto [chain, added] = byName.try_emplace(std::move(name), Chain{index, index});
                if (!added) {
                    located[chain->second.last].next = index;
                    chain->second.last = index;
                }
            }
            open.Keep(pak.fileName, std::move(file));
        }
        paks.push_back(std::move(pak));
    }
    paks_ = std::move(paks);
    located_ = std::move(located);
    byName_ = std::move(byName);
}

std::vector<PakEntryAt> PakSequence::EntriesNamed(const std::string& name) const {
    std::vector<PakEntryAt> entries;
    const auto chain = byName_.find(name);
    if (chain == byName_.end()) return entries;
    for (std::uint32_t index = chain->second.first; index != 0; index = located_[index].next)
        entries.push_back(located_[index].at);
    return entries;
}

std::vector<std::string_view> PakSequence::Names() const {
    std::vector<std::string_view> names;
    names.reserve(byName_.size());
    for (const auto& [name, chain] : byName_) names.emplace_back(name);
    return names;
}

}  // namespace pelmory::texture_detail

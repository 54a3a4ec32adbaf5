// Looking texture files up in game folders, each folder's answers kept for the rest of the run.
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/files.h"
#include "textures/texture_format.h"
#include "textures/textures.h"

namespace pelmory {

namespace {

using texture_detail::kHeaderBytes;
using texture_detail::kPakEntryBytes;
using texture_detail::kPakHeaderBytes;

// A folder's answer for one texture: found loose (pak -1) or in a pak, or not at all.
struct Answer {
    bool found = false;
    std::int32_t pak = -1;
    TextureNumbers numbers;
};

std::uint64_t Word(const unsigned char* bytes) {
    return static_cast<std::uint64_t>(bytes[0]) | static_cast<std::uint64_t>(bytes[1]) << 8 |
           static_cast<std::uint64_t>(bytes[2]) << 16 | static_cast<std::uint64_t>(bytes[3]) << 24;
}

// A 32-bit hash of a comparable name; a hit is checked against the name itself.
std::uint32_t NameHash(std::string_view name) {
    std::uint32_t hash = 2166136261u;
    for (const char c : name) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return hash;
}

// The hash of a valid entry's comparable name (read from its bytes in one pass, lowered as
// ComparableName lowers) when it names a texture file, "textures/NAME.wal"; false for any other
// entry.
bool TextureEntryHash(const unsigned char* bytes, std::size_t nameLength, std::uint32_t& hash) {
    constexpr std::string_view kFolder = "textures/";
    constexpr std::string_view kExtension = ".wal";
    if (nameLength < kFolder.size() + kExtension.size()) return false;
    char name[kPakEntryBytes];
    std::uint32_t h = 2166136261u;
    for (std::size_t i = 0; i < nameLength; ++i) {
        char c = static_cast<char>(bytes[i]);
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c == '\\') c = '/';
        name[i] = c;
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    const std::string_view comparable(name, nameLength);
    if (!comparable.starts_with(kFolder) || !comparable.ends_with(kExtension)) return false;
    hash = h;
    return true;
}

// The entries of a pak file that may be texture files, by the hash of their comparable name:
// each slot is the hash in its high half and the entry's number in the low one, sorted. Names
// are not kept: a hit reads its entry again to compare the name, so that a directory of a
// million entries costs 8 bytes each.
struct Pak {
    std::string path;
    bool usable = false;
    // Open for the rest of the run, so that a texture found in it costs two reads.
    std::unique_ptr<ReadableFile> file;
    std::uint64_t fileSize = 0;
    std::uint64_t directoryOffset = 0;
    std::vector<std::uint64_t> slots;
    static std::uint64_t HashOf(std::uint64_t slot) { return slot >> 32; }
    static std::uint64_t IndexOf(std::uint64_t slot) { return slot & 0xFFFFFFFFu; }
};

bool ReadWhole(const ReadableFile& file, char* buffer, std::size_t size, std::uint64_t offset) {
    SystemError error = 0;
    return file.ReadUpTo(buffer, size, offset, error) == static_cast<std::ptrdiff_t>(size);
}

}  // namespace

// Answers are looked up outside the lock, so that a worker waits only for the one answer it
// needs: the first to ask for a texture marks its entry as under way and finds it, and others
// that ask meanwhile wait for that entry. Each folder's paks are read once, by whoever first
// needs them.
struct TextureFiles::State {
    struct Entry {
        bool underWay = false;  // a worker is looking it up
        bool ready = false;
        Answer answer;
    };
    struct Folder {
        std::once_flag paksRead;
        std::vector<Pak> paks;
        std::unordered_map<std::string, Entry> answers;
    };
    mutable std::mutex mutex;
    std::condition_variable answered;
    std::map<std::string, Folder, std::less<>> folders;
    mutable std::mutex badMutex;
    std::vector<BadTextureFile> bad;

    void Bad(std::string file, std::string reason) {
        const std::lock_guard lock(badMutex);
        bad.push_back({std::move(file), std::move(reason)});
    }

    // The paks of a folder up to the first missing number, their directories read.
    // Built aside and put in place whole, so that a read that runs out of memory leaves nothing
    // half made for the next try.
    void ReadPaks(const std::string& folder, Folder& state) {
        std::vector<Pak> paks;
        for (std::int32_t number = 0;; ++number) {
            Pak pak;
            pak.path = SourceName(folder, number);
            auto file = std::make_unique<ReadableFile>(folder + "/pak" + std::to_string(number) + ".pak");
            if (file->Missing()) break;
            if (!file->IsOpen()) {
                Bad(pak.path, std::string(file->Failure()));
            } else {
                ReadDirectory(*file, pak);
                if (pak.usable) pak.file = std::move(file);
            }
            paks.push_back(std::move(pak));
        }
        state.paks = std::move(paks);
    }

    void ReadDirectory(const ReadableFile& file, Pak& pak) {
        char header[kPakHeaderBytes] = {};
        const std::size_t headerBytes = file.Size() < kPakHeaderBytes ? static_cast<std::size_t>(file.Size()) : kPakHeaderBytes;
        texture_detail::PakDirectory directory;
        std::string problem = ReadWhole(file, header, headerBytes, 0)
                                  ? texture_detail::ReadPakHeader(std::string_view(header, headerBytes), file.Size(), directory)
                                  : "cannot be read";
        if (!problem.empty()) {
            Bad(pak.path, problem);
            return;
        }
        pak.fileSize = file.Size();
        pak.directoryOffset = directory.offset;
        // The directory is read in parts, so that a huge one needs no buffer of its size.
        constexpr std::uint64_t kEntriesAtOnce = 1024;
        std::vector<unsigned char> part(kEntriesAtOnce * kPakEntryBytes);
        std::string entryProblem;
        texture_detail::PakEntry entry;
        for (std::uint64_t first = 0; first < directory.entries; first += kEntriesAtOnce) {
            const std::uint64_t count = std::min(kEntriesAtOnce, directory.entries - first);
            if (!ReadWhole(file, reinterpret_cast<char*>(part.data()), count * kPakEntryBytes,
                           directory.offset + first * kPakEntryBytes)) {
                Bad(pak.path, "its directory cannot be read");
                pak.slots.clear();
                return;
            }
            for (std::uint64_t i = 0; i < count; ++i) {
                const unsigned char* bytes = part.data() + i * kPakEntryBytes;
                // The checks of ReadPakEntry, made without its text; only a bad entry is read
                // by it, for the reason.
                const void* end = std::memchr(bytes, 0, texture_detail::kPakNameBytes);
                const std::uint64_t offset = Word(bytes + texture_detail::kPakNameBytes);
                const std::uint64_t length = Word(bytes + texture_detail::kPakNameBytes + 4);
                if (end == nullptr || offset + length > pak.fileSize) {
                    if (entryProblem.empty()) entryProblem = texture_detail::ReadPakEntry(bytes, pak.fileSize, entry);
                    continue;
                }
                std::uint32_t hash = 0;
                const auto nameLength = static_cast<std::size_t>(static_cast<const unsigned char*>(end) - bytes);
                if (TextureEntryHash(bytes, nameLength, hash))
                    pak.slots.push_back(std::uint64_t{hash} << 32 | (first + i));
            }
        }
        if (!entryProblem.empty()) Bad(pak.path, entryProblem + "; such entries were skipped");
        std::sort(pak.slots.begin(), pak.slots.end());
        pak.usable = true;
    }

    // The first entry of the pak named name whose file holds a whole header.
    bool FindInPak(const Pak& pak, const std::string& name, TextureNumbers& numbers) {
        if (!pak.usable) return false;
        const std::uint64_t hash = NameHash(name);
        auto at = std::lower_bound(pak.slots.begin(), pak.slots.end(), hash << 32);
        const ReadableFile& file = *pak.file;
        for (; at != pak.slots.end() && Pak::HashOf(*at) == hash; ++at) {
            unsigned char bytes[kPakEntryBytes];
            texture_detail::PakEntry entry;
            if (!ReadWhole(file, reinterpret_cast<char*>(bytes), kPakEntryBytes,
                           pak.directoryOffset + Pak::IndexOf(*at) * kPakEntryBytes) ||
                !texture_detail::ReadPakEntry(bytes, pak.fileSize, entry).empty() || entry.name != name)
                continue;
            unsigned char header[kHeaderBytes];
            if (entry.length < kHeaderBytes ||
                !ReadWhole(file, reinterpret_cast<char*>(header), kHeaderBytes, entry.offset)) {
                Bad(pak.path + ": " + name, "shorter than a texture file's header");
                continue;
            }
            numbers = texture_detail::NumbersOfHeader(header);
            return true;
        }
        return false;
    }

    Answer Look(const std::string& folder, Folder& state, const std::string& texture) {
        Answer answer;
        const std::string loose = folder + "/textures/" + texture + ".wal";
        const ReadableFile file(loose);
        if (file.IsOpen()) {
            unsigned char header[kHeaderBytes];
            if (file.Size() >= kHeaderBytes && ReadWhole(file, reinterpret_cast<char*>(header), kHeaderBytes, 0)) {
                answer.found = true;
                answer.numbers = texture_detail::NumbersOfHeader(header);
                return answer;
            }
            Bad(SourceName(folder, -1) + "/" + texture + ".wal", "shorter than a texture file's header");
        } else if (!file.Missing()) {
            Bad(SourceName(folder, -1) + "/" + texture + ".wal", std::string(file.Failure()));
        }
        std::call_once(state.paksRead, [&] { ReadPaks(folder, state); });
        const std::string name = "textures/" + texture + ".wal";
        for (std::size_t pak = 0; pak < state.paks.size(); ++pak) {
            if (FindInPak(state.paks[pak], name, answer.numbers)) {
                answer.found = true;
                answer.pak = static_cast<std::int32_t>(pak);
                return answer;
            }
        }
        return answer;
    }
};

TextureFiles::TextureFiles() : state_(std::make_unique<State>()) {}
TextureFiles::~TextureFiles() = default;

TextureFound TextureFiles::Find(const std::vector<std::string>& folders, std::string_view texture) {
    TextureFound found;
    if (!texture_detail::MayLookUp(texture)) return found;
    const std::string name = texture_detail::ComparableName(texture);
    for (std::size_t index = 0; index < folders.size(); ++index) {
        std::unique_lock lock(state_->mutex);
        State::Folder& folder = state_->folders.try_emplace(folders[index]).first->second;
        // Entries are never moved or removed, so the reference stays valid without the lock.
        State::Entry& answer = folder.answers.try_emplace(name).first->second;
        // Whoever finds an entry neither answered nor under way looks it up; the others wait.
        // A lookup that runs out of memory leaves the entry to be looked up again, by a waiter
        // or a later map, so that no answer comes from a lookup that did not finish.
        while (!answer.ready) {
            if (!answer.underWay) {
                answer.underWay = true;
                lock.unlock();
                Answer looked;
                try {
                    looked = state_->Look(folders[index], folder, name);
                } catch (...) {
                    lock.lock();
                    answer.underWay = false;
                    state_->answered.notify_all();
                    throw;
                }
                lock.lock();
                answer.answer = looked;
                answer.ready = true;
                answer.underWay = false;
                state_->answered.notify_all();
            } else {
                state_->answered.wait(lock, [&] { return answer.ready || !answer.underWay; });
            }
        }
        if (answer.answer.found) {
            found.found = true;
            found.numbers = answer.answer.numbers;
            found.folder = static_cast<std::uint32_t>(index);
            found.pak = answer.answer.pak;
            return found;
        }
    }
    return found;
}

std::vector<std::string> TextureFiles::TextureNames(std::size_t most) const {
    std::vector<std::string> names;
    const std::lock_guard lock(state_->mutex);
    for (const auto& [folder, state] : state_->folders) {
        if (names.size() >= most) break;
        for (std::string& name : FilesBelow(folder + "/textures", ".wal", most - names.size()))
            names.push_back(texture_detail::ComparableName(name));
        for (const Pak& pak : state.paks) {
            if (!pak.usable) continue;
            const ReadableFile& file = *pak.file;
            for (const std::uint64_t slot : pak.slots) {
                if (names.size() >= most) break;
                unsigned char bytes[kPakEntryBytes];
                texture_detail::PakEntry entry;
                if (!ReadWhole(file, reinterpret_cast<char*>(bytes), kPakEntryBytes,
                               pak.directoryOffset + Pak::IndexOf(slot) * kPakEntryBytes) ||
                    !texture_detail::ReadPakEntry(bytes, pak.fileSize, entry).empty())
                    continue;
                // "textures/NAME.wal": the slots hold only such entries.
                names.push_back(entry.name.substr(9, entry.name.size() - 13));
            }
        }
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

std::vector<BadTextureFile> TextureFiles::BadFiles() const {
    std::vector<BadTextureFile> bad;
    {
        const std::lock_guard lock(state_->badMutex);
        bad = state_->bad;
    }
    std::sort(bad.begin(), bad.end());
    bad.erase(std::unique(bad.begin(), bad.end()), bad.end());
    return bad;
}

}  // namespace pelmory

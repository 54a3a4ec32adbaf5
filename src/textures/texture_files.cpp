// Looking texture files up in game folders, each folder's answers kept for the rest of the run.
#include <algorithm>
#include <condition_variable>
#include <limits>
#include <map>
#include <mutex>
#include <unordered_map>

#include "platform/files.h"
#include "textures/pak_files.h"
#include "textures/texture_format.h"
#include "textures/texture_sources.h"
#include "textures/textures.h"

namespace pelmory {

namespace {

using texture_detail::FileBytes;
using texture_detail::kTexturesFolder;
using texture_detail::PakEntryAt;
using texture_detail::PakListing;
using texture_detail::TextureRead;
using texture_detail::TextureSource;
using texture_detail::TextureOfFileName;
using texture_detail::TextureSources;

// A folder's answer for one texture: where its first file was found, or not at all.
struct Answer {
    bool found = false;
    TextureFileKind kind = TextureFileKind::Wal;
    std::int32_t pak = -1;
    TextureNumbers numbers;
};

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
        texture_detail::PakSequence paks;
        std::unordered_map<std::string, Entry> answers;
    };
    std::mutex mutex;
    std::condition_variable answered;
    std::map<std::string, Folder, std::less<>> folders;
    texture_detail::OpenPaks open;
    texture_detail::BadFileList bad;

    // The first good file of source's kind for texture in the folder: loose, else in the paks in
    // order. Every bad one met on the way is named.
    bool FindOfKind(const TextureSource& source, const std::string& folder, Folder& state,
                    const std::string& texture, TextureRead& read, std::int32_t& pak) {
        const std::string name = std::string(kTexturesFolder) + texture + std::string(source.extension);
        {
            const ReadableFile file(folder + "/" + name);
            const auto looseName = [&] { return SourceName(folder, -1) + "/" + texture + std::string(source.extension); };
            if (file.IsOpen()) {
                TextureRead loose;
                std::string problem = source.read(FileBytes(file, 0, file.Size()), loose);
                if (problem.empty()) {
                    read = loose;
                    pak = -1;
                    return true;
                }
                bad.Add(looseName(), std::move(problem));
            } else if (!file.Missing()) {
                bad.Add(looseName(), std::string(file.Failure()));
            }
        }
        state.paks.ReadOnce(folder, open, bad);
        // A pak that cannot be opened again is passed over with the rest of its entries.
        std::uint32_t passedOver = std::numeric_limits<std::uint32_t>::max();
        for (const PakEntryAt& entry : state.paks.EntriesNamed(name)) {
            if (entry.pak == passedOver) continue;
            const PakListing& listing = state.paks.Pak(entry.pak);
            std::string problem;
            const std::shared_ptr<const ReadableFile> file = open.Open(listing.fileName, listing.size, problem);
            if (!file) {
                bad.Add(listing.reportName, std::move(problem));
                passedOver = entry.pak;
                continue;
            }
            TextureRead inPak;
            problem = source.read(FileBytes(*file, entry.offset, entry.length), inPak);
            if (problem.empty()) {
                read = inPak;
                pak = static_cast<std::int32_t>(entry.pak);
                return true;
            }
            bad.Add(listing.reportName + ": " + name, std::move(problem));
        }
        return false;
    }

    // Kind by kind: the first kind found gives the numbers it holds, later kinds of the same
    // folder those it leaves out.
    Answer Look(const std::string& folder, Folder& state, const std::string& texture) {
        Answer answer;
        TextureRead taken;
        for (const TextureSource& source : TextureSources()) {
            TextureRead read;
            std::int32_t pak = -1;
            if (!FindOfKind(source, folder, state, texture, read, pak)) continue;
            if (!answer.found) {
                answer = {true, source.kind, pak, {}};
                taken = read;
            } else {
                taken.FillFrom(read);
            }
            if (taken.HoldsAll()) break;
        }
        answer.numbers = taken.numbers;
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
            found.kind = answer.answer.kind;
            return found;
        }
    }
    return found;
}

std::vector<std::string> TextureFiles::TextureNames(std::size_t most) const {
    std::vector<std::string> names;
    const std::lock_guard lock(state_->mutex);
    for (const auto& [folder, state] : state_->folders) {
        for (const TextureSource& source : TextureSources()) {
            if (names.size() >= most) break;
            for (std::string& name : FilesBelow(folder + "/textures", source.extension, most - names.size()))
                names.push_back(texture_detail::ComparableName(name));
        }
        if (!state.paks.Read()) continue;
        for (const std::string_view entry : state.paks.Names()) {
            if (names.size() >= most) break;
            if (const std::optional<std::string_view> texture = TextureOfFileName(entry)) names.emplace_back(*texture);
        }
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

std::vector<BadTextureFile> TextureFiles::BadFiles() const { return state_->bad.Sorted(); }

}  // namespace pelmory

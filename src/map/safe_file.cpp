#include "map/safe_file.h"

#include <algorithm>

#include "platform/temporary_file.h"

namespace pelmory {

namespace {

constexpr std::size_t kMaxWrite = std::size_t{1} << 30;

WriteResult Failure(SystemError error) { return {WriteStatus::NotWritten, SystemErrorText(error)}; }

std::string DirectoryOf(const std::string& path) {
    std::size_t length = path.size();
    while (length > 0 && !IsFolderSeparator(path[length - 1])) --length;
    return path.substr(0, length);
}

// A temporary file's name ends in the mark and kMade letters and digits that the system makes.
constexpr std::string_view kTemporaryMark = ".pelmory-";
constexpr std::size_t kMade = 6;

// "." + the target's own name + ".pelmory-XXXXXX", in the target's folder: a hidden name that no
// map can have (maps are never hidden). Where that would pass the longest name the folder takes,
// the target's name in it is cut to fit, and left out when none of it fits.
std::string TemporaryTemplate(const std::string& directory, std::string_view name) {
    const std::string suffix = std::string(kTemporaryMark) + std::string(kMade, 'X');
    const std::size_t room = TemporaryNameRoom(directory);
    const std::size_t kept = room > suffix.size() + 1 ? std::min(name.size(), room - suffix.size() - 1) : 0;
    std::string nameTemplate;
    if (kept > 0) {
        nameTemplate += '.';
        nameTemplate += name.substr(0, kept);
    }
    nameTemplate += suffix;
    return nameTemplate;
}

// Whether name is one that nameTemplate gives: its "XXXXXX" replaced by letters and digits.
bool MadeFrom(std::string_view name, std::string_view nameTemplate) {
    if (name.size() != nameTemplate.size() || name.substr(0, name.size() - kMade) !=
                                                  nameTemplate.substr(0, nameTemplate.size() - kMade))
        return false;
    for (const char c : name.substr(name.size() - kMade))
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

SystemError WriteAll(std::intptr_t handle, std::string_view bytes, const FileSystemCalls& calls) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const std::size_t rest = bytes.size() - written;
        const std::size_t size = rest < kMaxWrite ? rest : kMaxWrite;
        const std::ptrdiff_t count = calls.writeBytes(handle, bytes.data() + written, size);
        if (count < 0 && IsInterruption(LastSystemError())) continue;
        if (count < 0) return LastSystemError();
        if (count == 0) return NoProgressError();  // no progress and no reason: never loop on it
        written += static_cast<std::size_t>(count);
    }
    return 0;
}

// Everything up to the rename, on the open temporary file. Returns 0 or the system's error.
SystemError FillTemporary(std::intptr_t handle, std::string_view bytes, std::uint32_t mode, WriteMode writeMode,
                          const FileSystemCalls& calls) {
    if (const SystemError error = WriteAll(handle, bytes, calls)) return error;
    if (calls.setMode(handle, mode) != 0) return LastSystemError();
    if (writeMode == WriteMode::Replace && calls.syncFile(handle) != 0) return LastSystemError();
    return 0;
}

// The write from the creation of the temporary file on, in the target's open folder.
WriteResult WriteInFolder(std::intptr_t folder, const char* targetName, const std::string& nameTemplate,
                          std::string_view bytes, std::uint32_t targetMode, WriteMode mode,
                          const FileSystemCalls& calls) {
    // From here to the rename or the removal nothing allocates, so that running out of memory
    // cannot leave the temporary file behind.
    const std::intptr_t handle = CreateTemporary(folder, nameTemplate, calls.makeTemporary);
    if (handle == -1) return Failure(LastSystemError());
    SystemError error = FillTemporary(handle, bytes, targetMode, mode, calls);
    // A failed close can be the first report of a failed write (on network file systems).
    if (calls.closeFile(handle) != 0 && error == 0) error = LastSystemError();
    if (error == 0 && RenameTemporary(targetName, calls.renameFile) != 0) error = LastSystemError();
    if (error != 0) {
        RemoveTemporary(calls.removeFile);
        return Failure(error);
    }

    if (mode == WriteMode::Replace) {
        // The new file is in place by now, but without this flush the rename itself may not
        // survive a crash; a failure here is still reported, since the write was asked to be
        // durable, but as what it is: the map was replaced.
        if (calls.syncDirectory(folder) != 0) {
            return {WriteStatus::FolderNotFlushed, SystemErrorText(LastSystemError())};
        }
    }
    return {};
}

}  // namespace

bool WrittenEntry(const std::string& fileName, WriteMode mode, std::string& entry, SystemError& error) {
    return ResolveWriteTarget(fileName, mode == WriteMode::Replace, entry, error);
}

WriteResult WriteFileSafely(const std::string& fileName, std::string_view bytes, WriteMode mode,
                            const FileSystemCalls& calls) {
    std::string target;
    SystemError error = 0;
    if (!WrittenEntry(fileName, mode, target, error)) return Failure(error);
    const std::uint32_t targetMode = ReplacementMode(target);

    const std::string directory = DirectoryOf(target);
    const std::string name = target.substr(directory.size());
    const std::string nameTemplate = TemporaryTemplate(directory, name);

    // The folder is opened once, and everything after goes by names in it.
    const std::intptr_t folder = calls.openFolder(directory.c_str());
    if (folder == -1) return Failure(LastSystemError());
    WriteResult result = WriteInFolder(folder, name.c_str(), nameTemplate, bytes, targetMode, mode, calls);
    calls.closeFolder(folder);
    return result;
}

std::string TemporaryFolderOf(const std::string& mapFile) { return DirectoryOf(mapFile); }

std::vector<std::string> TemporaryNamesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (std::string& entry : NamesInFolder(folder)) {
        const std::size_t mark = entry.rfind(kTemporaryMark);
        if (mark != std::string::npos && entry.size() == mark + kTemporaryMark.size() + kMade)
            names.push_back(std::move(entry));
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> LeftoverTemporaries(const std::string& mapFile, const std::vector<std::string>& temporaryNames) {
    const std::string directory = DirectoryOf(mapFile);
    const std::string name = mapFile.substr(directory.size());
    const std::string templates[] = {TemporaryTemplate(directory, name), TemporaryTemplate(directory, name + ".new")};
    // The names are sorted, so those that begin as a template does stand together.
    std::vector<std::string> left;
    for (const std::string& nameTemplate : templates) {
        const std::string_view head = std::string_view(nameTemplate).substr(0, nameTemplate.size() - kMade);
        for (auto entry = std::lower_bound(temporaryNames.begin(), temporaryNames.end(), head);
             entry != temporaryNames.end() && entry->starts_with(head); ++entry)
            if (MadeFrom(*entry, nameTemplate)) left.push_back(*entry);
    }
    std::sort(left.begin(), left.end());
    return left;
}

}  // namespace pelmory

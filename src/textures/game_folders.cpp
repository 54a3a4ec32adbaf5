// Which game folders a map's textures are looked for in, and how they are named.
#include "platform/files.h"
#include "textures/texture_sources.h"
#include "textures/textures.h"

namespace pelmory {

namespace {

// The folder that holds the map: its name up to the last folder separator, or empty for the
// current folder.
std::string_view HoldingFolder(std::string_view mapFile) {
    std::size_t end = mapFile.size();
    while (end > 0 && !IsFolderSeparator(mapFile[end - 1])) --end;
    while (end > 1 && IsFolderSeparator(mapFile[end - 1])) --end;
    return mapFile.substr(0, end);
}

// The parent of a folder, by its name alone: the game folder is where the folder of maps
// stands, whatever links lead there.
std::string ParentOf(std::string_view folder) {
    if (folder.empty()) return "..";
    if (folder.size() == 1 && IsFolderSeparator(folder[0])) return std::string(folder);
    std::size_t start = folder.size();
    while (start > 0 && !IsFolderSeparator(folder[start - 1])) --start;
    const std::string_view last = folder.substr(start);
    if (last == "." || last == ".." || (last.size() == 2 && last[1] == ':'))
        return std::string(folder) + "/..";
    if (start == 0) return ".";
    std::size_t end = start;
    while (end > 1 && IsFolderSeparator(folder[end - 1])) --end;
    std::string parent(folder.substr(0, end));
    // "C:" alone names the current folder of that drive; its root is meant.
    if (parent.size() == 2 && parent[1] == ':') parent += '/';
    return parent;
}

}  // namespace

std::vector<std::string> GameFoldersOf(const std::string& mapFile, const std::vector<std::string>& extraFolders) {
    std::vector<std::string> folders;
    folders.reserve(extraFolders.size() + 1);
    folders.push_back(ParentOf(HoldingFolder(mapFile)));
    folders.insert(folders.end(), extraFolders.begin(), extraFolders.end());
    return folders;
}

std::string SourceName(const std::string& folder, std::int32_t pak) {
    std::string name = folder == "." ? std::string() : folder;
    if (!name.empty() && !IsFolderSeparator(name.back())) name += '/';
    if (pak < 0) return name + "textures";
    return name + "pak" + std::to_string(pak) + ".pak";
}

std::string SourceName(const std::string& folder, std::int32_t pak, TextureFileKind kind) {
    return std::string(texture_detail::SourceOfKind(kind).reportStart) + SourceName(folder, pak);
}

}  // namespace pelmory

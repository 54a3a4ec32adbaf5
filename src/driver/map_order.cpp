// Which maps of a run depend on each other: every map's name is followed through the file system
// to what reading it takes and what writing it changes, and two maps that meet there, with at
// least one of them writing, keep their order.
#include <algorithm>
#include <map>
#include <tuple>

#include "driver/map_loop.h"
#include "map/map_writer.h"
#include "platform/files.h"

namespace pelmory {

namespace {

// Where a map's reading or writing lands. A file is known by its device and inode, whatever
// names and links lead to it; a directory entry by its directory's device and inode and its own
// name, so that an entry that does not exist yet (a ".new" target) is known too.
struct Place {
    enum class Kind { File, Entry, NewFileBeside } kind = Kind::File;
    FileIdentity identity;  // of the file, or of the entry's directory
    std::string name;       // the entry's name in its directory
    auto Key() const { return std::tie(kind, identity.device, identity.file, name); }
    bool operator<(const Place& other) const { return Key() < other.Key(); }
};

// Symbolic links followed in one name before it counts as one that cannot be followed, as the
// system's own limit.
constexpr int kMostLinks = 40;

std::string_view DirectoryOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string_view NameOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The entry that path names; false when its directory cannot be found.
bool EntryOf(const std::string& path, Place& entry) {
    FileIdentity directory;
    if (!FolderIdentity(std::string(DirectoryOf(path)), directory)) return false;
    entry = {Place::Kind::Entry, directory, std::string(NameOf(path))};
    return true;
}

// What reading and writing one map touches.
struct Touches {
    std::uint64_t bytes = 0;  // the size of the file read
    std::vector<Place> reads;
    std::vector<Place> writes;
    bool followed = true;  // false: a name could not be followed to its end
};

// Follows name through its symbolic links: every entry on the way is read, and so is the file
// at the end, when there is one. A name that ends at a missing entry is followed as far as it
// goes: only a write of that entry could make it exist. Sets file and exists to the file at the
// end; false when a directory on the way is missing or the links do not end.
bool FollowName(const std::string& name, Touches& touches, Place& file, bool& exists, std::uint64_t& bytes) {
    std::string path = name;
    exists = false;
    for (int link = 0; link <= kMostLinks; ++link) {
        Place entry;
        if (!EntryOf(path, entry)) return false;
        touches.reads.push_back(entry);
        EntryFacts facts;
        if (!FactsOfEntry(path, facts)) return false;
        if (facts.kind == EntryFacts::Kind::Missing) return true;
        if (facts.kind == EntryFacts::Kind::Other) {
            file = {Place::Kind::File, facts.identity, {}};
            bytes = facts.size;
            touches.reads.push_back(file);
            exists = true;
            return true;
        }
        const std::string& target = facts.linkTarget;
        path = target.starts_with('/') ? target : std::string(DirectoryOf(path)) + "/" + target;
    }
    return false;
}

Touches TouchesOf(const std::string& name, const RunOptions& options) {
    Touches touches;
    Place file;
    bool exists = false;
    if (!FollowName(name, touches, file, exists, touches.bytes)) {
        touches.followed = false;
        return touches;
    }
    if (options.dryRun) return touches;
    // The entry the write replaces, by the safe write's own rule, and the file it held before,
    // which counts as written too, for whoever reads it through another name.
    const WriteMode mode = options.replace ? WriteMode::Replace : WriteMode::NewFile;
    std::string written;
    SystemError error = 0;
    Place entry;
    EntryFacts facts;
    if (!WrittenEntry(options.replace ? name : name + ".new", mode, written, error) || !EntryOf(written, entry) ||
        !FactsOfEntry(written, facts)) {
        touches.followed = false;
        return touches;
    }
    touches.writes.push_back(entry);
    if (facts.kind != EntryFacts::Kind::Missing) touches.writes.push_back({Place::Kind::File, facts.identity, {}});
    // On a file system that ignores letter case, names that differ only in case share the
    // ".new" entry; the same file read twice shares it there.
    if (!options.replace && exists) touches.writes.push_back({Place::Kind::NewFileBeside, file.identity, {}});
    return touches;
}

// The maps that touched one place so far: the last that wrote it, and those that read it since.
struct PlaceHistory {
    std::int64_t lastWriter = -1;
    std::vector<std::uint32_t> readersSince;
};

}  // namespace

MapOrder OrderOfMaps(const std::vector<std::string>& mapList, const RunOptions& options, std::uint32_t workers) {
    MapOrder order;
    order.after.resize(mapList.size());
    order.alone.assign(mapList.size(), false);
    order.bytes.assign(mapList.size(), 0);
    if (workers <= 1) return order;
    std::map<Place, PlaceHistory> history;
    for (std::uint32_t i = 0; i < mapList.size(); ++i) {
        Touches touches = TouchesOf(mapList[i], options);
        order.bytes[i] = touches.bytes;
        if (!touches.followed) {
            if (!options.dryRun) order.alone[i] = true;
            continue;
        }
        std::sort(touches.writes.begin(), touches.writes.end());
        std::vector<std::uint32_t>& after = order.after[i];
        const auto writes = [&](const Place& place) {
            return std::binary_search(touches.writes.begin(), touches.writes.end(), place);
        };
        for (const Place& place : touches.reads) {
            if (writes(place)) continue;
            PlaceHistory& seen = history[place];
            if (seen.lastWriter >= 0) after.push_back(static_cast<std::uint32_t>(seen.lastWriter));
            seen.readersSince.push_back(i);
        }
        for (const Place& place : touches.writes) {
            PlaceHistory& seen = history[place];
            if (seen.lastWriter >= 0) after.push_back(static_cast<std::uint32_t>(seen.lastWriter));
            for (const std::uint32_t reader : seen.readersSince)
                if (reader != i) after.push_back(reader);
            seen.lastWriter = i;
            seen.readersSince.clear();
        }
        std::sort(after.begin(), after.end());
        after.erase(std::unique(after.begin(), after.end()), after.end());
    }
    return order;
}

}  // namespace pelmory

// A snapshot of everything below one directory, contents included, so that a test can say
// "the run left every file exactly as it was, apart from these".
#pragma once

#include <sys/types.h>

#include <ostream>
#include <string>
#include <vector>

namespace pelmory::faults {

enum class EntryKind { File, Directory, Link, Other };

struct TreeEntry {
    std::string path;  // relative to the snapshot's root, names joined by "/"
    EntryKind kind = EntryKind::Other;
    mode_t mode = 0;    // permission bits, set-id and sticky bits included
    std::string bytes;  // a file's contents, a link's target, or why the entry could not be read
    bool operator==(const TreeEntry&) const = default;
};

// Sorted by path.
using Tree = std::vector<TreeEntry>;

// Every entry below root, root itself excluded. Links are recorded, never followed.
Tree SnapshotTree(const std::string& root);

// The tree with the file at entry.path added, or replaced by entry.
Tree WithEntry(Tree tree, const TreeEntry& entry);

// The entries of found that are neither exactly as in before nor exactly as in after: for a run
// that may end at any moment, a file half written, or one that is neither the old nor the new
// (a temporary file left behind).
std::vector<TreeEntry> NeitherBeforeNorAfter(const Tree& found, const Tree& before, const Tree& after);

// Shows kind, permissions, size and the first bytes, so a failing comparison points at the
// entry that changed without printing whole maps.
void PrintTo(const TreeEntry& entry, std::ostream* os);

// The entry of the tree at path, or nothing.
const TreeEntry* Find(const Tree& tree, const std::string& path);
// Whether two entries (or their absence) are the same.
bool SameEntry(const TreeEntry* one, const TreeEntry* other);

}  // namespace pelmory::faults

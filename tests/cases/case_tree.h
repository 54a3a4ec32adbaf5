// Directory trees as values: a snapshot maps every path below a root (relative, with "/") to
// what stands there - a file with its bytes, a symbolic link with its target text, a directory,
// a FIFO. Two snapshots are compared entry by entry, so a missing, an extra and a changed file
// are all told apart, and a text difference is shown at its first differing line with CR and
// LF made visible.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace cases {

enum class EntryKind { File, Symlink, Directory, Fifo, Other };

struct Entry {
    EntryKind kind = EntryKind::File;
    std::string data;  // a file's bytes or a link's target; empty otherwise
    bool operator==(const Entry&) const = default;
};

using Tree = std::map<std::string, Entry>;

// Everything below root, not following symbolic links. An absent root is an empty tree.
Tree SnapshotTree(const std::filesystem::path& root);

// One message per difference, in path order; empty when the trees are equal.
std::vector<std::string> CompareTrees(const Tree& expected, const Tree& actual);

// Where two texts first differ, as "line N" and both lines quoted with CR, LF, tabs and other
// control bytes spelled out; empty when the texts are equal.
std::string DescribeTextDifference(const std::string& expected, const std::string& actual);

// Writes the files and symbolic links of tree below root, creating directories as needed.
// FIFOs and empty directories cannot be kept in a repository and are left out.
void WriteTree(const Tree& tree, const std::filesystem::path& root);

// Copies a folder's contents into an existing directory, symbolic links as links.
void CopyContents(const std::filesystem::path& from, const std::filesystem::path& to);

// Removes root and everything below it, giving directories their write bit back first so a
// tree made unwritable on purpose can still be removed.
void RemoveTree(const std::filesystem::path& root);

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& bytes);

}  // namespace cases

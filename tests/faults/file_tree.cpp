/*
 * Records a folder tree as a sorted list of entries with kind, permissions and content, so that a
 * test can compare the state before and after a run. Links are recorded as links and not followed.
 * Failures to read become text inside the entries, so they show up as differences instead of
 * stopping the test. The helpers that add or compare entries work on such lists, and PrintTo makes
 * them readable in a failure.
 */
#include "file_tree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "text/text.h"

namespace pelmory::faults {

namespace {

constexpr std::size_t kShownBytes = 60;

std::string ReadWhole(const std::string& path) {
    // O_NOFOLLOW makes the open fail if the path has become a link, so bytes from elsewhere are
    // not taken for this file's.
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (descriptor < 0) return std::string("unreadable: ") + std::strerror(errno);
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t count = read(descriptor, buffer, sizeof buffer);
        // A signal can interrupt a read before any data arrives; that is not the end of the file,
        // so the read is repeated.
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
    close(descriptor);
    return bytes;
}

std::string LinkTarget(const std::string& path) {
    std::error_code error;
    const std::filesystem::path target = std::filesystem::read_symlink(path, error);
    return error ? "unreadable: " + error.message() : target.string();
}

TreeEntry Describe(const std::string& root, const std::string& relative) {
    const std::string path = root + "/" + relative;
    TreeEntry entry;
    entry.path = relative;
    struct stat status {};
    // lstat looks at the link itself, where stat would describe its target and fail on a dangling
    // link.
    if (lstat(path.c_str(), &status) != 0) {
        entry.bytes = std::string("unreadable: ") + std::strerror(errno);
        return entry;
    }
    // Keeps the nine permission bits plus set-user-ID, set-group-ID and sticky, and drops the file
    // type, which kind holds.
    entry.mode = status.st_mode & 07777;
    if (S_ISREG(status.st_mode)) {
        entry.kind = EntryKind::File;
        entry.bytes = ReadWhole(path);
    } else if (S_ISDIR(status.st_mode)) {
        entry.kind = EntryKind::Directory;
    } else if (S_ISLNK(status.st_mode)) {
        entry.kind = EntryKind::Link;
        entry.bytes = LinkTarget(path);
    }
    return entry;
}

// "rwxr-sr-t" style, which reads more easily in a failure than digits would.
std::string PermissionText(mode_t mode) {
    std::string text = "---------";
    const char letters[] = "rwxrwxrwx";
    for (int bit = 0; bit < 9; ++bit) {
        // 0400 is the owner's read bit, and each shift moves one letter to the right.
        if (mode & (0400u >> bit)) text[static_cast<std::size_t>(bit)] = letters[bit];
    }
    // The special bits share the place of the execute letters, so a capital marks one set without
    // execute: 02755 gives "rwxr-sr-x" and 02644 gives "rw-r-Sr--".
    if (mode & S_ISUID) text[2] = (mode & S_IXUSR) ? 's' : 'S';
    if (mode & S_ISGID) text[5] = (mode & S_IXGRP) ? 's' : 'S';
    if (mode & S_ISVTX) text[8] = (mode & S_IXOTH) ? 't' : 'T';
    return text;
}

const char* KindText(EntryKind kind) {
    switch (kind) {
        case EntryKind::File: return "file";
        case EntryKind::Directory: return "directory";
        case EntryKind::Link: return "link";
        case EntryKind::Other: break;
    }
    return "other";
}

}  // namespace

Tree SnapshotTree(const std::string& root) {
    Tree tree;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(root, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        tree.push_back(Describe(root, it->path().lexically_relative(root).generic_string()));
    }
    // A failed listing adds an entry of its own, so a partial tree does not pass for a complete
    // one.
    if (error) tree.push_back({"(listing " + root + ")", EntryKind::Other, 0, error.message()});
    // The directory iterator has no set order; sorting makes trees comparable and is what
    // WithEntry relies on.
    std::sort(tree.begin(), tree.end(),
              [](const TreeEntry& a, const TreeEntry& b) { return a.path < b.path; });
    return tree;
}

Tree WithEntry(Tree tree, const TreeEntry& entry) {
    // In a sorted tree the first path not less than the new one is either the entry to replace or
    // the place to insert before, so the order is kept.
    const auto place = std::find_if(tree.begin(), tree.end(),
                                    [&entry](const TreeEntry& e) { return e.path >= entry.path; });
    if (place != tree.end() && place->path == entry.path) {
        *place = entry;
    } else {
        tree.insert(place, entry);
    }
    return tree;
}

// Lists what was found in a state that is neither the old nor the new one, such as a half-written
// file. Entries missing from found are not reported.
std::vector<TreeEntry> NeitherBeforeNorAfter(const Tree& found, const Tree& before, const Tree& after) {
    std::vector<TreeEntry> neither;
    for (const TreeEntry& entry : found) {
        const auto same = [&entry](const TreeEntry& other) { return other == entry; };
        if (std::none_of(before.begin(), before.end(), same) && std::none_of(after.begin(), after.end(), same)) {
            neither.push_back(entry);
        }
    }
    return neither;
}

void PrintTo(const TreeEntry& entry, std::ostream* os) {
    *os << KindText(entry.kind) << " " << entry.path << " " << PermissionText(entry.mode);
    if (entry.kind == EntryKind::Directory) return;
    *os << " (" << UnsignedText(static_cast<std::uint32_t>(entry.bytes.size())) << " bytes) \"";
    for (const char c : entry.bytes.substr(0, kShownBytes)) {
        if (c == '\r') {
            *os << "\\r";
        } else if (c == '\n') {
            *os << "\\n";
        } else {
            *os << c;
        }
    }
    *os << (entry.bytes.size() > kShownBytes ? "\"..." : "\"");
}

// The pointer refers into the tree, so it holds only while that tree exists unchanged; null means
// that the path is absent.
const TreeEntry* Find(const Tree& tree, const std::string& path) {
    for (const TreeEntry& entry : tree)
        if (entry.path == path) return &entry;
    return nullptr;
}

// Two absent entries count as the same, an absent and a present one do not.
bool SameEntry(const TreeEntry* one, const TreeEntry* other) {
    return one == nullptr ? other == nullptr : other != nullptr && *one == *other;
}

}  // namespace pelmory::faults

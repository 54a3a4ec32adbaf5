/*
 * Turns a directory tree into a sorted map of paths and back, and reports how two such maps
 * differ. SnapshotTree classifies and reads what stands on disk, and WriteTree puts a map's files
 * and links back. CompareTrees walks two maps side by side and hands files with unequal bytes to
 * DescribeTextDifference, which cuts them into lines and quotes the first pair that differs.
 * Reading, writing and copying report failure by exceptions, while RemoveTree mostly passes over
 * errors and deletes what it can.
 */
#include "case_tree.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace cases {

namespace {

// Expects a type from symlink_status: plain status follows links, so a link would be classified as
// its target. Sockets, devices and a path that has vanished all become Other.
EntryKind KindOf(fs::file_type type) {
    switch (type) {
        case fs::file_type::regular: return EntryKind::File;
        case fs::file_type::symlink: return EntryKind::Symlink;
        case fs::file_type::directory: return EntryKind::Directory;
        case fs::file_type::fifo: return EntryKind::Fifo;
        default: return EntryKind::Other;
    }
}

const char* KindName(EntryKind kind) {
    switch (kind) {
        case EntryKind::File: return "a file";
        case EntryKind::Symlink: return "a symbolic link";
        case EntryKind::Directory: return "a directory";
        case EntryKind::Fifo: return "a FIFO";
        case EntryKind::Other: return "a special file";
    }
    return "?";
}

const char kHexDigits[] = "0123456789abcdef";

// One line quoted, with its line end and every byte that would not show spelled out.
std::string Visible(const std::string& line) {
    std::string shown = "\"";
    for (const char c : line) {
        // Where char is signed, bytes from 128 up are negative and would pass the "< 32" test
        // below. As unsigned they fall through to the last branch, so UTF-8 text stays readable.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\r') {
            shown += "\\r";
        } else if (c == '\n') {
            shown += "\\n";
        } else if (c == '\t') {
            shown += "\\t";
        } else if (c == '\\' || c == '"') {
            // Escaping the backslash keeps a literal backslash followed by n distinct from a real
            // line end, which is shown as "\n".
            shown += '\\';
            shown += c;
        } else if (byte < 32 || byte == 127) {
            shown += "\\x";
            // The high four bits come first: byte 27 is 1 * 16 + 11 and is shown as "\x1b".
            shown += kHexDigits[byte >> 4];
            shown += kHexDigits[byte & 15];
        } else {
            shown += c;
        }
    }
    return shown + "\"";
}

// The lines of a text, each with its LF; a last line without LF is kept as it is.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t lf = text.find('\n', start);
        // Counting the LF into the line makes a missing final line end a visible difference:
        // "a\nb" gives "a\n" and "b". Empty text gives no lines.
        const std::size_t end = lf == std::string::npos ? text.size() : lf + 1;
        lines.push_back(text.substr(start, end - start));
        start = end;
    }
    return lines;
}

std::string Describe(const Entry& entry) {
    if (entry.kind == EntryKind::Symlink) return "a symbolic link to " + Visible(entry.data);
    return KindName(entry.kind);
}

}  // namespace

std::string ReadFile(const fs::path& path) {
    // Binary mode stops Windows from turning CR LF into LF, which would hide differences in line
    // ends.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open also ends up here, since writing to a failed stream leaves it failed.
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

Tree SnapshotTree(const fs::path& root) {
    Tree tree;
    // The status is taken without following links, so a root that is itself a link gives an empty
    // tree, as an absent one does.
    if (!fs::is_directory(fs::symlink_status(root))) return tree;
    for (const fs::directory_entry& item : fs::recursive_directory_iterator(root)) {
        const fs::path path = item.path();
        Entry entry;
        entry.kind = KindOf(fs::symlink_status(path).type());
        if (entry.kind == EntryKind::File) entry.data = ReadFile(path);
        if (entry.kind == EntryKind::Symlink) entry.data = fs::read_symlink(path).string();
        // Below root "/tmp/s", the file "/tmp/s/a/b.txt" gets the key "a/b.txt". The iterator's
        // order is unspecified; the map's sorting makes snapshots comparable.
        tree[path.lexically_relative(root).generic_string()] = entry;
    }
    return tree;
}

std::string DescribeTextDifference(const std::string& expected, const std::string& actual) {
    if (expected == actual) return {};
    const std::vector<std::string> want = Lines(expected);
    const std::vector<std::string> got = Lines(actual);
    std::size_t line = 0;
    while (line < want.size() && line < got.size() && want[line] == got[line]) ++line;
    std::ostringstream text;
    text << "line " << line + 1 << ":\n";
    text << "    expected: " << (line < want.size() ? Visible(want[line]) : "(end of text)") << "\n";
    text << "    actual:   " << (line < got.size() ? Visible(got[line]) : "(end of text)");
    return text.str();
}

std::vector<std::string> CompareTrees(const Tree& expected, const Tree& actual) {
    std::vector<std::string> messages;
    // This is a merge of two sorted maps: the smaller key exists on one side only and just that
    // side advances. With keys a, c expected and b, c found, a is missing, b is unexpected and c
    // is compared.
    auto want = expected.begin();
    auto got = actual.begin();
    while (want != expected.end() || got != actual.end()) {
        if (got == actual.end() || (want != expected.end() && want->first < got->first)) {
            messages.push_back("missing: " + want->first + " (expected " + Describe(want->second) + ")");
            ++want;
        } else if (want == expected.end() || got->first < want->first) {
            messages.push_back("unexpected: " + got->first + " (" + Describe(got->second) + ")");
            ++got;
        } else {
            const std::string& path = want->first;
            // Links take this branch even when both sides are links, so a changed target is
            // reported whole instead of as a text difference.
            if (want->second.kind != got->second.kind || want->second.kind == EntryKind::Symlink) {
                if (want->second != got->second)
                    messages.push_back("differs: " + path + " is " + Describe(got->second) + ", expected " +
                                       Describe(want->second));
            } else if (want->second.data != got->second.data) {
                messages.push_back("differs: " + path + " at " +
                                   DescribeTextDifference(want->second.data, got->second.data));
            }
            ++want;
            ++got;
        }
    }
    return messages;
}

void WriteTree(const Tree& tree, const fs::path& root) {
    fs::create_directories(root);
    for (const auto& [relative, entry] : tree) {
        const fs::path path = root / relative;
        if (entry.kind == EntryKind::File) {
            // Parents are made here because directory entries of the tree are skipped by this
            // loop.
            fs::create_directories(path.parent_path());
            WriteFile(path, entry.data);
        } else if (entry.kind == EntryKind::Symlink) {
            fs::create_directories(path.parent_path());
            // The target text is stored as given and need not exist. Unlike WriteFile, which
            // replaces a file, this throws when the path is already taken.
            fs::create_symlink(entry.data, path);
        }
    }
}

void CopyContents(const fs::path& from, const fs::path& to) {
    // No overwrite option is set, so a file that already exists at the destination makes the copy
    // throw.
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
}

void RemoveTree(const fs::path& root) {
    std::error_code ignored;
    if (!fs::exists(fs::symlink_status(root))) return;
    // The root comes first: without its read and search bits the iterator below could not list it.
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ignored);
    // The iterator enters a directory only when incremented, so the loop body has restored that
    // directory's permissions before its contents are read.
    for (auto item = fs::recursive_directory_iterator(root, ignored); item != fs::recursive_directory_iterator();
         item.increment(ignored)) {
        // A link is not asked whether it leads to a folder: a link loop would throw.
        if (!item->is_symlink() && item->is_directory())
            fs::permissions(item->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(root, ignored);
}

}  // namespace cases

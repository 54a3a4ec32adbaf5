/*
 * Turns a setup text into files, folders, links and permission changes below the scratch
 * directory, one instruction a line, carried out in order. ApplySetup splits a line at its first
 * blank, ApplyLine carries it out, and instructions that write file bytes go on to ApplyFileLine.
 * All of them share one SetupResult: its record of created entries tells the caller what the setup
 * made, and is also where cut and word find the bytes they change, so the file must come from an
 * earlier line. The first error ends the run.
 */
#include "case_setup.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>
#include <vector>

#include "support/texture_bytes.h"

namespace fs = std::filesystem;

namespace cases {

namespace {

// Setup only ever touches the scratch directory: no absolute names, no way up out of it.
bool StaysInside(const std::string& name) {
    if (name.empty() || name.front() == '/') return false;
    // Whole parts are compared, so "a..b" passes, while "a/../b" is refused although it would end
    // up inside.
    for (const fs::path& part : fs::path(name))
        if (part == "..") return false;
    return true;
}

// Records an entry the setup made, and the directories it stands in.
void Record(Tree& created, const std::string& name, Entry entry) {
    fs::path parent = fs::path(name).parent_path();
    // For "a/b/c.wal" this records "a/b" and then "a". The loop ends because a relative name runs
    // out of parents; an absolute one never would, so names must have passed StaysInside.
    while (!parent.empty()) {
        created[parent.generic_string()] = Entry{EntryKind::Directory, {}};
        parent = parent.parent_path();
    }
    // Assigned rather than inserted, so a later instruction on the same name replaces the entry:
    // after texture and then cut, the record holds the cut bytes.
    created[fs::path(name).generic_string()] = std::move(entry);
}

#ifndef _WIN32
std::string SystemError(const std::string& what) { return what + ": " + std::strerror(errno); }
#endif

#ifndef _WIN32
// Whether a new file can still be made in the directory; unlinks the probe again.
bool TakesNewFile(const fs::path& directory) {
    const fs::path probe = directory / ".case-runner-probe";
    // O_EXCL makes the open fail on a name that is already there, so the unlink below can only
    // remove a file made here.
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}
#endif

// Writes a file the setup makes, its folders made on the way.
std::string MakeFile(const fs::path& scratch, const std::string& name, const std::string& bytes, SetupResult& result) {
    if (!StaysInside(name)) return "the name must stay inside the scratch directory";
    std::error_code error;
    // The error is not looked at here: without its folder the file cannot be opened, which the
    // check of the stream reports.
    fs::create_directories((scratch / name).parent_path(), error);
    std::ofstream out(scratch / name, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out.good()) return name + ": cannot be written";
    Record(result.created, name, Entry{EntryKind::File, bytes});
    return {};
}

// The bytes of a file of the scratch directory, or why there are none.
std::string ReadScratchFile(const fs::path& scratch, const std::string& name, std::string& bytes) {
    if (!StaysInside(name)) return "the name must stay inside the scratch directory";
    std::ifstream in(scratch / name, std::ios::binary);
    if (!in) return name + ": cannot be read";
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return {};
}

// TEXT with each "\n" made a line end, and a line end after it.
std::string FileText(std::string_view text) {
    std::string bytes;
    for (std::size_t at = 0; at < text.size(); ++at) {
        // At the last character substr gives just one, so a lone "\" at the end is copied as it
        // is. "a\nb" becomes a, line end, b, line end.
        if (text.substr(at, 2) == "\\n") {
            bytes += '\n';
            ++at;
        } else {
            bytes += text[at];
        }
    }
    return bytes + '\n';
}

// texture NAME SURFACE CONTENTS VALUE [SIZE]; pak NAME [ENTRY SURFACE CONTENTS VALUE | ENTRY @FILE]...;
// file NAME TEXT; cut NAME SIZE, which keeps the first SIZE bytes of a file the setup made;
// pad NAME SIZE; word NAME AT WORD.
std::string ApplyFileLine(const std::string& command, const std::string& rest, const fs::path& scratch,
                          SetupResult& result) {
    std::istringstream words(rest);
    std::string name;
    if (!(words >> name)) return command + " needs a name";
    if (command == "texture") {
        std::uint32_t surfaceFlags = 0, contents = 0, value = 0;
        if (!(words >> surfaceFlags >> contents >> value)) return "texture needs its three numbers";
        std::size_t size = 0;
        // A SIZE that is left out or is not a number fails the extraction and gives 100.
        if (!(words >> size)) size = 100;  // the whole header
        return MakeFile(scratch, name, pelmory::testing::TextureFileBytes(surfaceFlags, contents, value, size), result);
    }
    if (command == "file") {
        // TEXT is cut from the line itself, not read through words, which would drop its blanks.
        // Without TEXT the file holds a single line end.
        const std::size_t space = rest.find(' ');
        return MakeFile(scratch, name, FileText(space == std::string::npos ? "" : rest.substr(space + 1)), result);
    }
    if (command == "pak") {
        std::vector<pelmory::testing::PakEntrySpec> entries;
        std::string entry, first;
        while (words >> entry >> first) {
            std::string bytes;
            // The extraction succeeded, so first has at least one character. "@FILE" may name any
            // readable file of the scratch directory, including one copied there from input/.
            if (first.front() == '@') {
                if (std::string error = ReadScratchFile(scratch, first.substr(1), bytes); !error.empty()) return error;
            } else {
                std::uint32_t surfaceFlags = 0, contents = 0, value = 0;
                // The first number was already taken from words as text, to tell it from "@FILE",
                // so it is parsed on its own.
                std::istringstream number(first);
                if (!(number >> surfaceFlags) || !(words >> contents >> value)) return "pak needs three numbers or @FILE for each entry";
                bytes = pelmory::testing::TextureFileBytes(surfaceFlags, contents, value);
            }
            entries.push_back({entry, bytes});
        }
        return MakeFile(scratch, name, pelmory::testing::PakBytes(entries), result);
    }
    // Only cut, pad and word get this far; for word this number is the byte offset, not a size.
    std::size_t size = 0;
    if (!(words >> size)) return command + (command == "word" ? " needs a place" : " needs a size");
    if (command == "pad") {
        std::string bytes;
        if (std::string error = ReadScratchFile(scratch, name, bytes); !error.empty()) return error;
        // Only grows: 10 bytes padded to 16 gain six blanks, and a longer file keeps its bytes.
        // Either way MakeFile records the file, so cut and word accept it afterwards.
        if (bytes.size() < size) bytes.resize(size, ' ');
        return MakeFile(scratch, name, bytes, result);
    }
    // The key is spelled as Record spells it, or the lookup would miss.
    const auto made = result.created.find(fs::path(name).generic_string());
    if (made == result.created.end() || made->second.kind != EntryKind::File) return name + ": not made by the setup";
    if (command == "word") {
        std::uint32_t word = 0;
        if (!(words >> word)) return "word needs a place and a word";
        std::string bytes = made->second.data;
        // The word takes four bytes: in a file of 100 bytes the last place is 96, as 97 + 4 is
        // over 100.
        if (size + 4 > bytes.size()) return name + ": the word lies past its end";
        pelmory::testing::PutWord(bytes, size, word);
        return MakeFile(scratch, name, bytes, result);
    }
    // A SIZE past the end keeps the whole file, since substr stops there.
    return MakeFile(scratch, name, made->second.data.substr(0, size), result);
}

// Applies one instruction; returns an error text, empty on success.
std::string ApplyLine(const std::string& command, const std::string& rest, const fs::path& scratch,
                      SetupResult& result) {
    if (command == "texture" || command == "pak" || command == "file" || command == "cut" || command == "pad" ||
        command == "word")
        return ApplyFileLine(command, rest, scratch, result);
    std::string target;
    std::string name = rest;
    if (command == "symlink") {
        // The target ends at the first blank and so cannot hold one; the name may.
        const std::size_t space = rest.find(' ');
        if (space == std::string::npos) return "symlink needs a target and a name";
        target = rest.substr(0, space);
        name = rest.substr(space + 1);
    }
    if (!StaysInside(name)) return "the name must stay inside the scratch directory";
    const fs::path path = scratch / name;

    if (command == "readonly") {
        // The write bits on POSIX systems, the read-only attribute on Windows.
        std::error_code error;
        fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove, error);
        if (error) return name + ": " + error.message();
    } else if (command == "mkdir") {
        std::error_code error;
        // An existing directory gives false without an error, hence the second text. Unlike
        // MakeFile, this does not make missing parent folders.
        if (!fs::create_directory(path, error)) return name + ": " + (error ? error.message() : "exists");
        Record(result.created, name, Entry{EntryKind::Directory, {}});
#ifdef _WIN32
    } else if (command == "symlink" || command == "fifo" || command == "unwritable-dir") {
        // Symbolic links need extra rights on Windows, FIFOs and permission bits do not exist.
        result.unsupported = command;
#else
    } else if (command == "symlink") {
        if (::symlink(target.c_str(), path.c_str()) != 0) return SystemError(name);
        Record(result.created, name, Entry{EntryKind::Symlink, target});
    } else if (command == "fifo") {
        if (::mkfifo(path.c_str(), 0644) != 0) return SystemError(name);
        Record(result.created, name, Entry{EntryKind::Fifo, {}});
    } else if (command == "unwritable-dir") {
        // An existing directory is accepted, so one from input/ can be made unwritable too.
        if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) return SystemError(name);
        if (::chmod(path.c_str(), 0555) != 0) return SystemError(name);
        Record(result.created, name, Entry{EntryKind::Directory, {}});
        // Permission bits do not hold root back, so the effect is tried out. One directory that
        // still takes files clears the flag for the whole setup, and the case is skipped.
        if (TakesNewFile(path)) result.writingBlocked = false;
#endif
    } else {
        return "unknown instruction \"" + command + "\"";
    }
    return {};
}

}  // namespace

SetupResult ApplySetup(const std::string& setupText, const fs::path& scratch) {
    SetupResult result;
    std::istringstream lines(setupText);
    std::string line;
    int lineNumber = 0;
    while (std::getline(lines, line)) {
        ++lineNumber;
        // Skipped after counting, so the number in an error message matches the line of the setup
        // text.
        if (line.empty()) continue;
        const std::size_t space = line.find(' ');
        const std::string command = line.substr(0, space);
        const std::string rest = space == std::string::npos ? std::string() : line.substr(space + 1);
        const std::string error = ApplyLine(command, rest, scratch, result);
        if (!error.empty()) {
            std::ostringstream message;
            message << "setup line " << lineNumber << ": " << error;
            result.error = message.str();
            return result;
        }
    }
    return result;
}

}  // namespace cases

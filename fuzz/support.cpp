/*
 * Gives the fuzz targets file access through plain system calls, and ends the process through Fail
 * on nearly every error, so callers rarely check results. The shared state is one scratch
 * directory, created by the first call that needs its path and emptied by an exit handler. Fail
 * aborts, which skips exit handlers, so a failing run leaves its directory behind.
 */
#include "support.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pelmory::fuzz {

namespace {

std::string MakeScratchDir() {
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkdtemp overwrites the six X's in place, so pattern then
    // holds the real path.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/pelmory-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) Fail("cannot make the scratch directory");
    return pattern;
}

// rmdir only removes an empty directory, so the files go first.
void RemoveScratchDir() {
    const std::string& directory = ScratchDir();
    for (const std::string& name : ListDirectory(directory)) RemoveFile(directory + "/" + name);
    rmdir(directory.c_str());
}

}  // namespace

void Fail(std::string_view what) {
    // The precision bounds the print because a string_view need not end in a null byte.
    std::fprintf(stderr, "\n==== fuzz check failed: %.*s\n", static_cast<int>(what.size()), what.data());
    std::fflush(stderr);
    std::abort();
}

const std::string& ScratchDir() {
    // Never destroyed: the exit handler that removes the directory runs after static
    // destructors would have run.
    static const std::string* directory = [] {
        auto* made = new std::string(MakeScratchDir());
        std::atexit(RemoveScratchDir);
        return made;
    }();
    return *directory;
}

std::string ScratchPath(std::string_view name) { return ScratchDir() + "/" + std::string(name); }

void WriteFile(const std::string& path, std::string_view bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) Fail("cannot create " + path);
    std::size_t done = 0;
    // write may take fewer bytes than asked, so the loop resumes at done. Empty bytes skip it and
    // leave an empty file.
    while (done < bytes.size()) {
        const ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote <= 0) Fail("cannot write " + path);
        done += static_cast<std::size_t>(wrote);
    }
    close(fd);
}

std::optional<std::string> ReadFile(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return std::nullopt;
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0) Fail("cannot read " + path);
        if (got == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    close(fd);
    return bytes;
}

// The result is ignored, so removing a name that does not exist is harmless.
void RemoveFile(const std::string& path) { unlink(path.c_str()); }

// Read with getdents64 into a buffer on the stack: opendir would allocate its buffer for every
// listing, and the targets list their scratch directory once per execution.
std::vector<std::string> ListDirectory(const std::string& directory) {
    std::vector<std::string> names;
    const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) Fail("cannot list " + directory);
    alignas(dirent64) char buffer[8192];
    for (;;) {
        const ssize_t got = getdents64(fd, buffer, sizeof buffer);
        if (got < 0) Fail("cannot list " + directory);
        if (got == 0) break;
        for (ssize_t at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.emplace_back(entry->d_name);
            // Records vary in length, so the step is the entry's own d_reclen.
            at += entry->d_reclen;
        }
    }
    close(fd);
    // The kernel promises no order, and callers compare the result with a sorted list.
    std::sort(names.begin(), names.end());
    return names;
}

// The parts are views into input, which must outlive them. "a\n%%%%\nb" is cut at 1, drops 1 + 6
// characters and gives "a" and "b". Empty input gives one empty part, so the result always has a
// last element.
std::vector<std::string_view> SplitParts(std::string_view input) {
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t at = input.find(kPartSeparator);
        if (at == std::string_view::npos) break;
        parts.push_back(input.substr(0, at));
        input.remove_prefix(at + kPartSeparator.size());
    }
    parts.push_back(input);
    return parts;
}

std::string_view AsText(const unsigned char* data, std::size_t size) {
    return size == 0 ? std::string_view() : std::string_view(reinterpret_cast<const char*>(data), size);
}

}  // namespace pelmory::fuzz

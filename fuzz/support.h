// What the fuzz targets share apart from map checks: a check that stops the run with a
// message, one scratch directory per process, whole-file reading and writing, and the cutting
// of one fuzz input into the parts of a multi-file case.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelmory::fuzz {

// Prints what went wrong and aborts, so that libFuzzer keeps the input as a crash.
[[noreturn]] void Fail(std::string_view what);
inline void Require(bool condition, std::string_view what) {
    if (!condition) Fail(what);
}

// A directory of its own for this process, made on first use under $TMPDIR (or /tmp) and
// removed with its files when the process exits normally.
const std::string& ScratchDir();
std::string ScratchPath(std::string_view name);

void WriteFile(const std::string& path, std::string_view bytes);
// The whole file, or nothing when it cannot be opened.
std::optional<std::string> ReadFile(const std::string& path);
void RemoveFile(const std::string& path);
// The names in a directory, sorted; "." and ".." left out.
std::vector<std::string> ListDirectory(const std::string& directory);

// Inputs that stand for several files hold them one after the other with this line between.
inline constexpr std::string_view kPartSeparator = "\n%%%%\n";
std::vector<std::string_view> SplitParts(std::string_view input);

std::string_view AsText(const unsigned char* data, std::size_t size);

}  // namespace pelmory::fuzz

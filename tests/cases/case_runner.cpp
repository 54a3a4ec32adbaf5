// Runs one end-to-end case: case_runner PELMORY CASE_FOLDER
//
// A case folder holds the command-line arguments (`args`, one a line), the files the tool
// starts with (`input/`), optional `setup` instructions, the exact console bytes it must print
// (`stdout`), the exact bytes it must print on standard error when it prints any (`stderr`, left
// out when it must print nothing there) and the complete tree it must leave behind
// (`expected/`). The case runs in a fresh scratch directory; the tool must end with status 0
// (or the number in a `status` file, for the runs whose status says what they found),
// its standard output must equal `stdout` and its standard error `stderr` (or be empty when the
// case has no `stderr` file) byte for byte, and the scratch directory must then hold
// exactly what `expected/` holds - a file written by mistake, or a temporary file left behind,
// fails the case as surely as a wrong byte does. A one-line `about` file says what the case
// shows; it is printed when the case fails.
//
// Exit status: 0 passed, 1 failed, 2 the case folder or the command line is unusable, 77 skipped
// (the case needs a directory that refuses new files, which cannot be had when running as
// root, or a setup instruction that the system cannot carry out). A failed case keeps its
// scratch directory and prints its path.
//
// Built for Windows, the runner takes `stdout.windows` instead of `stdout` (and
// `stderr.windows` instead of `stderr`) where a case has one: the system's own error texts
// differ there, and "{system error N}" in that file stands for the text of Windows error N as
// the tool prints it. A case whose input holds a name that
// Windows cannot keep (one ending in "." or a space) is skipped there.
//
// With PELMORY_UPDATE_CASES=1 the case's `stdout`, `stderr` and `expected/` are rewritten from
// the run instead, so a change of behaviour can be reviewed as a diff of the case folders.
#include <stdlib.h>

#include <cstdlib>
#include <exception>
#include <random>
#include <string_view>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "case_process.h"
#ifdef _WIN32
#include "platform/files.h"
#endif
#include "case_setup.h"
#include "case_tree.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPassed = 0;
constexpr int kFailed = 1;
constexpr int kUnusable = 2;
constexpr int kSkipped = 77;
constexpr int kTimeLimitSeconds = 60;

std::string OptionalFile(const fs::path& path) {
    return fs::exists(fs::symlink_status(path)) ? cases::ReadFile(path) : std::string();
}

// One argument a line, LF ends each; the last LF ends the last argument rather than adding an
// empty one, while an empty line or one of spaces is passed on as that argument.
std::vector<std::string> ReadArguments(const fs::path& path) {
    const std::string text = OptionalFile(path);
    std::vector<std::string> arguments;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t lf = text.find('\n', start);
        const std::size_t end = lf == std::string::npos ? text.size() : lf;
        arguments.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return arguments;
}

#ifdef _WIN32
// Replaces every "{system error N}" with the tool's text for Windows error N.
std::string WithSystemErrorTexts(std::string text) {
    static constexpr std::string_view kOpen = "{system error ";
    for (std::size_t at = text.find(kOpen); at != std::string::npos; at = text.find(kOpen, at)) {
        const std::size_t close = text.find('}', at);
        if (close == std::string::npos) break;
        const int code = std::atoi(text.c_str() + at + kOpen.size());
        const std::string message = pelmory::SystemErrorText(code);
        text.replace(at, close + 1 - at, message);
        at += message.size();
    }
    return text;
}

bool HoldsNameWindowsCannotKeep(const fs::path& input) {
    std::error_code error;
    if (!fs::is_directory(input, error)) return false;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(input, error)) {
        const std::wstring name = entry.path().filename().wstring();
        if (!name.empty() && (name.back() == L'.' || name.back() == L' ')) return true;
    }
    return false;
}

fs::path MakeScratchDirectory() {
    std::random_device seed;
    const fs::path base = fs::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate = base / ("pelmory-case-" + std::to_string(seed()));
        std::error_code error;
        if (fs::create_directory(candidate, error)) return candidate;
    }
    throw std::runtime_error("cannot make a scratch directory in " + base.string());
}
#else
fs::path MakeScratchDirectory() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = (tmp && *tmp ? std::string(tmp) : std::string("/tmp")) + "/pelmory-case-XXXXXX";
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch directory in " + pattern);
    return pattern;
}
#endif

// Everything that went wrong with the run itself, before its output is looked at.
std::vector<std::string> RunProblems(const cases::ProcessResult& run, int expectedStatus) {
    std::vector<std::string> problems;
    std::ostringstream text;
    if (!run.ran) {
        text << "the tool could not be run: " << run.failure;
    } else if (run.timedOut) {
        text << "the tool did not end within " << kTimeLimitSeconds << " seconds and was killed";
    } else if (run.signal != 0) {
        text << "the tool was ended by signal " << run.signal;
    } else if (run.exitStatus != expectedStatus) {
        text << "exit status " << run.exitStatus << ", expected " << expectedStatus;
    }
    if (!text.str().empty()) problems.push_back(text.str());
    return problems;
}

// The tree a run must leave: what expected/ holds, plus what the setup made where expected/
// says nothing.
cases::Tree ExpectedTree(const fs::path& caseFolder, const cases::Tree& createdBySetup) {
    cases::Tree expected = cases::SnapshotTree(caseFolder / "expected");
    for (const auto& [path, entry] : createdBySetup) expected.emplace(path, entry);
    return expected;
}

// What the setup made is expected anyway (ExpectedTree adds it), so expected/ is written without
// what the run left as the setup made it: texture and pak files stay out of the repository.
void UpdateCase(const fs::path& caseFolder, const fs::path& stdoutFile, const cases::ProcessResult& run,
                cases::Tree actual, const cases::Tree& createdBySetup) {
    for (const auto& [path, entry] : createdBySetup) {
        const auto left = actual.find(path);
        if (left != actual.end() && left->second == entry) actual.erase(left);
    }
    cases::WriteFile(stdoutFile, run.out);
    if (run.err.empty()) {
        cases::RemoveTree(caseFolder / "stderr");
    } else {
        cases::WriteFile(caseFolder / "stderr", run.err);
    }
    cases::RemoveTree(caseFolder / "expected");
    bool keepsSomething = false;
    for (const auto& [path, entry] : actual)
        if (entry.kind == cases::EntryKind::File || entry.kind == cases::EntryKind::Symlink) keepsSomething = true;
    if (keepsSomething) cases::WriteTree(actual, caseFolder / "expected");
}

int RunCase(const fs::path& tool, const fs::path& caseFolder, const std::string& label) {
    if (!fs::is_regular_file(caseFolder / "stdout")) {
        std::cout << label << ": not a case folder (it has no stdout file)\n";
        return kUnusable;
    }
    const std::vector<std::string> arguments = ReadArguments(caseFolder / "args");
#ifdef _WIN32
    const fs::path stdoutFile = fs::is_regular_file(caseFolder / "stdout.windows") ? caseFolder / "stdout.windows"
                                                                                  : caseFolder / "stdout";
    const std::string expectedOut = WithSystemErrorTexts(cases::ReadFile(stdoutFile));
    if (HoldsNameWindowsCannotKeep(caseFolder / "input")) {
        std::cout << label << ": skipped, its input holds a name that Windows cannot keep\n";
        return kSkipped;
    }
#else
    const fs::path stdoutFile = caseFolder / "stdout";
    const std::string expectedOut = cases::ReadFile(stdoutFile);
#endif

    // The case runs one folder below a scratch folder of its own, so that the folder above it,
    // the game folder of a map named without a folder, is empty: no texture file of the
    // temporary directory can reach a case.
    const fs::path scratchRoot = MakeScratchDirectory();
    const fs::path scratch = scratchRoot / "case";
    fs::create_directory(scratch);
    if (fs::is_directory(caseFolder / "input")) cases::CopyContents(caseFolder / "input", scratch);
    const cases::SetupResult setup = cases::ApplySetup(OptionalFile(caseFolder / "setup"), scratch);
    if (!setup.error.empty()) {
        std::cout << label << ": " << setup.error << "\n";
        cases::RemoveTree(scratchRoot);
        return kUnusable;
    }
    if (!setup.unsupported.empty()) {
        std::cout << label << ": skipped, the setup instruction \"" << setup.unsupported
                  << "\" cannot be carried out on this system\n";
        cases::RemoveTree(scratchRoot);
        return kSkipped;
    }
    if (!setup.writingBlocked) {
        std::cout << label << ": skipped, a directory without write permission still accepts new files"
                  << " here (running as root)\n";
        cases::RemoveTree(scratchRoot);
        return kSkipped;
    }

    const cases::ProcessResult run = cases::RunProcess(tool, arguments, scratch, kTimeLimitSeconds);
    const cases::Tree actual = cases::SnapshotTree(scratch);
    const std::string status = OptionalFile(caseFolder / "status");
    const int expectedStatus = status.empty() ? 0 : std::atoi(status.c_str());
    std::vector<std::string> problems = RunProblems(run, expectedStatus);

    const char* update = std::getenv("PELMORY_UPDATE_CASES");
    if (problems.empty() && update && std::string(update) == "1") {
        UpdateCase(caseFolder, stdoutFile, run, actual, setup.created);
        std::cout << label << ": updated stdout, stderr and expected/ from this run\n";
        cases::RemoveTree(scratchRoot);
        return kPassed;
    }

    const std::string outDifference = cases::DescribeTextDifference(expectedOut, run.out);
    if (!outDifference.empty()) problems.push_back("stdout differs at " + outDifference);
#ifdef _WIN32
    const fs::path errFile = fs::is_regular_file(caseFolder / "stderr.windows") ? caseFolder / "stderr.windows"
                                                                               : caseFolder / "stderr";
    const std::string expectedErr = WithSystemErrorTexts(OptionalFile(errFile));
#else
    const fs::path errFile = caseFolder / "stderr";
    const std::string expectedErr = OptionalFile(errFile);
#endif
    if (fs::exists(fs::symlink_status(errFile))) {
        const std::string errDifference = cases::DescribeTextDifference(expectedErr, run.err);
        if (!errDifference.empty()) problems.push_back("stderr differs at " + errDifference);
    } else if (!run.err.empty()) {
        problems.push_back("the tool wrote to standard error:\n" + run.err);
    }
    for (const std::string& difference : cases::CompareTrees(ExpectedTree(caseFolder, setup.created), actual))
        problems.push_back(difference);

    if (problems.empty()) {
        cases::RemoveTree(scratchRoot);
        return kPassed;
    }
    std::cout << label << ": FAILED\n";
    const std::string about = OptionalFile(caseFolder / "about");
    if (!about.empty()) std::cout << "  (" << about.substr(0, about.find('\n')) << ")\n";
    for (const std::string& problem : problems) std::cout << "  " << problem << "\n";
    std::cout << "  scratch directory kept: " << scratch.string() << "\n";
    return kFailed;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: case_runner PELMORY CASE_FOLDER\n";
        return kUnusable;
    }
    try {
        const fs::path tool = fs::absolute(argv[1]);
        const fs::path caseFolder = fs::absolute(argv[2]).lexically_normal();
        const fs::path folder = caseFolder.has_filename() ? caseFolder : caseFolder.parent_path();
        const std::string label = "case " + folder.parent_path().filename().string() + "/" +
                                  folder.filename().string();
        return RunCase(tool, folder, label);
    } catch (const std::exception& error) {
        std::cout << "case runner: " << error.what() << "\n";
        return kUnusable;
    }
}

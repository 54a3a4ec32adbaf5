// The process's side of the platform: getting it ready before the run, and its arguments.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pelmory {

// Readies the process for a run. Standard output and standard error take the bytes as they are
// written (on Windows they are switched to binary mode, so that a CR LF stays CR LF), and an interrupt removes
// the temporary file of a write (platform/temporary_file.h). On POSIX systems a write over the
// file-size limit fails with an error instead of ending the process, and a console whose reader
// has gone does not end it either. False when there was no memory for what an interrupt needs.
bool SetUpProcess();

// Makes memory freed after a map go back to the system when maps are processed at once: the C
// library would otherwise keep every thread's largest buffers for the rest of the run; and
// under an address-space limit makes the threads share one heap. Nothing where the C library
// does so on its own.
void ReturnFreedMemoryToTheSystem();

// A thread whose stack takes stackBytes of address space, joined when the object goes. (A thread
// of the C++ library takes as much as the main thread may grow to, often 8 MiB, which an
// address-space limit counts whole from the start.)
class WorkerThread {
public:
    WorkerThread(std::function<void()> body, std::size_t stackBytes);
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;
    // False when the system would not start it (no memory, no thread left); body never runs then.
    bool Started() const { return state_ != nullptr; }

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The command-line arguments after the program name, in UTF-8: on POSIX systems the bytes as
// given, on Windows the wide arguments converted.
#ifdef _WIN32
std::vector<std::string> CommandLineArguments(int argc, wchar_t** argv);
#else
std::vector<std::string> CommandLineArguments(int argc, char** argv);
#endif

}  // namespace pelmory

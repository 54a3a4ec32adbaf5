// The process's side of the platform: getting it ready before the run, and its arguments.
#pragma once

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
// library would otherwise keep every thread's largest buffers for the rest of the run. Nothing
// where the C library does so on its own.
void ReturnFreedMemoryToTheSystem();

// The command-line arguments after the program name, in UTF-8: on POSIX systems the bytes as
// given, on Windows the wide arguments converted.
#ifdef _WIN32
std::vector<std::string> CommandLineArguments(int argc, wchar_t** argv);
#else
std::vector<std::string> CommandLineArguments(int argc, char** argv);
#endif

}  // namespace pelmory

// Runs a command and writes its peak resident set size, in KiB, to a file: what GNU time's
// "Maximum resident set size" shows, for machines that have no GNU time.
// Usage: pelmory_peak_memory RESULT_FILE COMMAND [ARGUMENT...]
// The exit status is the command's own, or 127 when it could not be started.
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "text/text.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: pelmory_peak_memory RESULT_FILE COMMAND [ARGUMENT...]\n", stderr);
        return 2;
    }
    const pid_t child = fork();
    if (child < 0) {
        std::perror("fork");
        return 127;
    }
    if (child == 0) {
        execvp(argv[2], argv + 2);
        std::perror(argv[2]);
        _exit(127);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) {
        std::perror("waitpid");
        return 127;
    }
    // Only the one child has ended, so the children's usage is its own.
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const std::string line = pelmory::UnsignedText(static_cast<std::uint32_t>(usage.ru_maxrss)) + "\n";
    std::FILE* result = std::fopen(argv[1], "wb");
    bool written = result && std::fputs(line.c_str(), result) >= 0;
    if (result && std::fclose(result) != 0) written = false;
    if (!written) {
        std::perror(argv[1]);
        return 127;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

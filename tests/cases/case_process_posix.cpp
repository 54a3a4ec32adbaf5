/*
 * Starts a program in a forked child, gathers its two output streams through pipes and reports how
 * it ended. The child wires its standard streams, changes directory and executes the tool; the
 * parent closes its own write ends, drains both pipes and then reaps the child. One deadline
 * covers draining and waiting together, and passing it in either stage leads to SIGKILL.
 * Descriptors are held in variables where -1 means closed, so cleanup can run over them whatever
 * state they are in.
 */
#include "case_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace cases {

namespace {

struct Pipe {
    int read = -1;
    int write = -1;
};

// O_CLOEXEC makes these descriptors vanish at exec. The copies that dup2 puts on 1 and 2 don't
// carry the flag, so the tool keeps just those.
bool OpenPipe(Pipe& pipe) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return false;
    pipe.read = ends[0];
    pipe.write = ends[1];
    return true;
}

void CloseFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Runs in the child between fork and exec, so it sticks to calls that are safe there.
[[noreturn]] void BecomeTool(const char* directory, char* const* argv, int out, int err) {
    const int in = ::open("/dev/null", O_RDONLY);
    // Status 126 stands for a failed preparation and 127 for a failed exec. Both reach the parent
    // as a normal exit, so ran is true and failure stays empty.
    if (in < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(126);
    if (::chdir(directory) != 0) {
        const char message[] = "case runner: cannot enter the scratch directory\n";
        [[maybe_unused]] const auto written = ::write(2, message, sizeof message - 1);
        ::_exit(126);
    }
    ::execv(argv[0], argv);
    const char message[] = "case runner: cannot start the tool\n";
    [[maybe_unused]] const auto written = ::write(2, message, sizeof message - 1);
    ::_exit(127);
}

// Reads both pipes until the child has closed them, or until the deadline. Returns false when
// the deadline came first.
bool Collect(Pipe& out, Pipe& err, std::string& outText, std::string& errText,
             std::chrono::steady_clock::time_point deadline) {
    char buffer[65536];
    while (out.read >= 0 || err.read >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // The cast cuts off fractions, so with 0.9 ms left the count is 0 and the time is up.
        if (left.count() <= 0) return false;
        // poll ignores a negative descriptor and sets its revents to 0, so a pipe that is already
        // closed can keep its slot.
        pollfd fds[2] = {{out.read, POLLIN, 0}, {err.read, POLLIN, 0}};
        const int ready = ::poll(fds, 2, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            // Any event leads to a read, not just POLLIN: a hang-up without data makes read return
            // 0, which closes the pipe below.
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            int& fd = i == 0 ? out.read : err.read;
            std::string& text = i == 0 ? outText : errText;
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got > 0) {
                text.append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                CloseFd(fd);
            }
        }
    }
    return true;
}

// A tool could close its output and still go on running; wait for it only until the deadline.
bool WaitForExit(pid_t child, int& status, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        // The child is asked for before the clock is checked, so one that has already ended is
        // reaped even when the deadline has passed.
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child) return true;
        if (done < 0 && errno != EINTR) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        ::usleep(2000);
    }
}

}  // namespace

ProcessResult RunProcess(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                         const std::filesystem::path& workingDirectory, int timeLimitSeconds) {
    ProcessResult result;
    const std::string program = executable.string();
    const std::string directory = workingDirectory.string();
    // The pointers refer to the strings in program and arguments, which must stay unchanged until
    // the fork. The array is built beforehand because the child should not allocate memory.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    Pipe out;
    Pipe err;
    if (!OpenPipe(out) || !OpenPipe(err)) {
        result.failure = std::string("pipe: ") + std::strerror(errno);
        CloseFd(out.read), CloseFd(out.write), CloseFd(err.read), CloseFd(err.write);
        return result;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        result.failure = std::string("fork: ") + std::strerror(errno);
        CloseFd(out.read), CloseFd(out.write), CloseFd(err.read), CloseFd(err.write);
        return result;
    }
    if (child == 0) BecomeTool(directory.c_str(), argv.data(), out.write, err.write);

    // While the parent holds a write end, read can't report end of file, and Collect would run on
    // until the deadline.
    CloseFd(out.write);
    CloseFd(err.write);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeLimitSeconds);
    if (!Collect(out, err, result.out, result.err, deadline)) {
        ::kill(child, SIGKILL);
        result.timedOut = true;
    }
    CloseFd(out.read);
    CloseFd(err.read);

    int status = 0;
    if (!WaitForExit(child, status, deadline)) {
        ::kill(child, SIGKILL);
        result.timedOut = true;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    result.ran = true;
    // A tool that exits with 3 gives exitStatus 3 and signal 0; one ended by SIGKILL gives
    // exitStatus -1 and signal 9.
    if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}

}  // namespace cases

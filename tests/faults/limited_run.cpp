#include "limited_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

extern char** environ;

namespace pelmory::faults {

namespace {

// Reads both pipes to their ends, whichever the child fills first.
void Collect(int outPipe, int errPipe, std::string& out, std::string& err) {
    pollfd pipes[2] = {{outPipe, POLLIN, 0}, {errPipe, POLLIN, 0}};
    std::string* texts[2] = {&out, &err};
    // A descriptor of -1 counts as closed from the start; poll skips negative descriptors and sets
    // their revents to 0.
    int open = (outPipe >= 0) + (errPipe >= 0);
    while (open > 0) {
        if (poll(pipes, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (pipes[i].fd < 0 || pipes[i].revents == 0) continue;
            char buffer[65536];
            const ssize_t count = read(pipes[i].fd, buffer, sizeof buffer);
            if (count < 0 && errno == EINTR) continue;
            // A count of 0 is the end of the pipe: the write ends are closed. Setting fd to -1
            // takes it out of the next poll.
            if (count <= 0) {
                close(pipes[i].fd);
                pipes[i].fd = -1;
                --open;
                continue;
            }
            texts[i]->append(buffer, static_cast<std::size_t>(count));
        }
    }
}

}  // namespace

LimitedOutcome RunLimited(const LimitedRun& run) {
    LimitedOutcome outcome;
    std::string program = PELMORY_EXECUTABLE;
    std::vector<std::string> arguments = run.arguments;
    std::vector<char*> argv{program.data()};
    // argv points into these strings, so arguments must not be changed or go out of scope before
    // the execve.
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    int out[2], err[2];
    // Close-on-exec matters when several threads run tools at once: another child that kept a
    // write end would hold back the end of this pipe. dup2 clears the flag on the child's own
    // copies.
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
        outcome.why = std::string("pipe: ") + std::strerror(errno);
        return outcome;
    }
    const pid_t tool = fork();
    if (tool < 0) {
        outcome.why = std::string("fork: ") + std::strerror(errno);
        return outcome;
    }
    if (tool == 0) {
        // Only calls that are safe after fork; the limit comes last, so that nothing of the
        // test's own set-up has to fit under it.
        const int input = open("/dev/null", O_RDONLY);
        const rlimit space{run.addressSpace, run.addressSpace};
        if (input < 0 || dup2(input, 0) < 0 || dup2(out[1], 1) < 0 || dup2(err[1], 2) < 0 ||
            chdir(run.directory.c_str()) != 0 || (run.addressSpace != 0 && setrlimit(RLIMIT_AS, &space) != 0)) {
            // _exit skips the exit handlers and stream buffers copied from the test process. The
            // parent reads status 126 as "not started".
            _exit(126);
        }
        // The tool starts with these signals at their default action, as from an interactive
        // shell, whatever the test was started with (a background job has SIGINT ignored).
        for (const int interrupt : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) signal(interrupt, SIG_DFL);
        // Blocked signals stay blocked across execve, so the mask is cleared as well.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        // The alarm survives execve, so a tool that hangs gets SIGALRM rather than holding up the
        // test for good.
        alarm(run.secondsAtMost);
        execve(argv[0], argv.data(), environ);
        _exit(126);
    }
    // While the parent held these write ends open, Collect would never see the end of either pipe.
    close(out[1]);
    close(err[1]);
    if (run.consoleGone) {
        close(out[0]);
        out[0] = -1;
    }
    if (run.signal != 0) {
        // The delay counts from the fork, so a very short one can strike before the tool itself is
        // running.
        std::this_thread::sleep_for(run.delay);
        kill(tool, run.signal);
    }
    // Must come before waitpid: a child blocked on a full pipe would never exit.
    Collect(out[0], err[0], outcome.out, outcome.err);
    int status = 0;
    while (waitpid(tool, &status, 0) < 0 && errno == EINTR) {
    }
    outcome.started = !(WIFEXITED(status) && WEXITSTATUS(status) == 126);
    if (!outcome.started) outcome.why = "the child could not start the tool";
    // An exit and a death by signal exclude each other, so one of the two fields keeps its
    // default.
    if (WIFEXITED(status)) outcome.exitStatus = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
    return outcome;
}

bool LoaderFailed(const LimitedOutcome& outcome) {
    // The loader may also be killed while it maps the program, before any of the program's own
    // code can print (main prints "Out of memory" when even its first allocation fails).
    const bool killedWhileMapped = outcome.signal == SIGSEGV && outcome.out.empty() && outcome.err.empty();
    return killedWhileMapped || (outcome.exitStatus == 127 && outcome.out.empty() &&
                                 (outcome.err.find("error while loading shared libraries") != std::string::npos ||
                                  outcome.err.find("cannot allocate TLS data structures") != std::string::npos));
}

void ScratchFolder::Lay(const std::vector<TreeEntry>& files) const {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(Path(), ignored)) {
        std::filesystem::remove_all(entry.path(), ignored);
    }
    for (const TreeEntry& file : files) {
        const std::filesystem::path path = std::filesystem::path(Path()) / file.path;
        std::filesystem::create_directories(path.parent_path(), ignored);
        std::ofstream(path, std::ios::binary) << file.bytes;
        std::filesystem::permissions(path, static_cast<std::filesystem::perms>(file.mode), ignored);
    }
}

}  // namespace pelmory::faults

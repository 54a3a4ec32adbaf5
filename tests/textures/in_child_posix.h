// Runs a check in a child process under limits: a time and an address space it may not pass, a
// lowered number of open files, or the rights of an ordinary user. A fault that makes the code
// run on without end, or take memory without end, then fails the check instead of hanging or
// exhausting the machine, and a limit set for one check leaves the test process as it was.
#pragma once

#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <string>

namespace pelmory::testing {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitized = true;
#else
inline constexpr bool kAddressSanitized = false;
#endif
#else
inline constexpr bool kAddressSanitized = false;
#endif

struct ChildLimits {
    unsigned seconds = 30;
    std::uint64_t addressSpace = std::uint64_t{1} << 30;  // not set under the address sanitizer
    rlim_t openFiles = 0;                                  // 0 leaves the limit as it is
    bool asOrdinaryUser = false;                           // when run as root: user and group 65534
};

// What a check in a child gives back.
struct ChildOutcome {
    bool ran = false;      // the check ran to its end
    bool skipped = false;  // the limits could not be set up here; why holds why
    std::string why;       // the check's text when it failed, or what stopped it
};

// check returns an empty text when all went well, else what went wrong. The child is a copy of
// this process: call it while no other thread runs.
inline ChildOutcome InChild(const ChildLimits& limits, const std::function<std::string()>& check) {
    ChildOutcome outcome;
    int report[2];
    if (pipe(report) != 0) return {false, false, std::string("pipe: ") + std::strerror(errno)};
    const pid_t child = fork();
    if (child < 0) return {false, false, std::string("fork: ") + std::strerror(errno)};
    if (child == 0) {
        close(report[0]);
        const auto send = [&](char kind, const std::string& text) {
            const std::string message = kind + text;
            [[maybe_unused]] const ssize_t sent = write(report[1], message.data(), message.size());
            _exit(0);
        };
        if (limits.asOrdinaryUser && geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
            send('S', std::string("changing to user 65534: ") + std::strerror(errno));
        const rlimit space{limits.addressSpace, limits.addressSpace};
        if (!kAddressSanitized && limits.addressSpace != 0 && setrlimit(RLIMIT_AS, &space) != 0)
            send('S', std::string("RLIMIT_AS: ") + std::strerror(errno));
        if (limits.openFiles != 0) {
            rlimit files{};
            getrlimit(RLIMIT_NOFILE, &files);
            files.rlim_cur = limits.openFiles;
            if (setrlimit(RLIMIT_NOFILE, &files) != 0) send('S', std::string("RLIMIT_NOFILE: ") + std::strerror(errno));
        }
        alarm(limits.seconds);
        // Nothing may leave the child but through send: an exception would go on into the
        // test framework's copy, which would run the other tests a second time.
        try {
            send('R', check());
        } catch (const std::exception& exception) {
            send('R', std::string("threw ") + exception.what());
        } catch (...) {
            send('R', "threw an exception");
        }
    }
    close(report[1]);
    std::string received;
    char buffer[4096];
    for (;;) {
        const ssize_t count = read(report[0], buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        received.append(buffer, static_cast<std::size_t>(count));
    }
    close(report[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        outcome.why = signal == SIGALRM ? "still running after " + std::to_string(limits.seconds) + " s"
                                        : std::string("ended by signal ") + strsignal(signal);
        return outcome;
    }
    if (received.empty()) {
        outcome.why = "the child ended without a word (out of memory under its limit?)";
        return outcome;
    }
    outcome.skipped = received[0] == 'S';
    outcome.ran = received[0] == 'R';
    outcome.why = received.substr(1);
    return outcome;
}

}  // namespace pelmory::testing

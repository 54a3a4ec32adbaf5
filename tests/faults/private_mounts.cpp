/*
 * Builds a throwaway file tree on tmpfs mounts, runs the tool once inside it and reports what the
 * tool printed and how the tree looked before and after. Three processes take part: the calling
 * test forks a child that enters its own mount namespace, and that child forks again for the tool.
 * The child mounts, creates the nodes, remounts some mounts read-only, takes the first snapshot,
 * runs the tool and takes the second, in that order. The resulting Outcome travels back through a
 * pipe as bytes, and the caller decodes it and removes the scratch directory.
 */
#include "private_mounts.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sched.h>
#include <stdlib.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

#include "text/text.h"

extern char** environ;

namespace pelmory::faults {

namespace {

// Serves as both the group id and the user id when a run asks for asNobody.
constexpr uid_t kNobody = 65534;
// A guard against a tool that hangs: it is killed by SIGALRM and the run reports the signal.
constexpr unsigned kToolSecondsAtMost = 30;

// Reads errno when called, so it has to come before any other call that could overwrite the error
// of the one that failed.
std::string SystemError(const std::string& what) { return what + ": " + std::strerror(errno); }

// An outcome without a run of the tool: skipped, or broken before the tool could run.
Outcome Stopped(RunState state, std::string why) {
    Outcome outcome;
    outcome.state = state;
    outcome.why = std::move(why);
    return outcome;
}

// ---- The outcome, sent from the child to the test as length-prefixed binary fields --------

void PutNumber(std::string& out, std::uint64_t value) {
    // The bytes go out in the machine's own order. That is enough because both ends of the pipe
    // are the same program on the same machine, one forked from the other.
    char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    out.append(bytes, sizeof value);
}

void PutText(std::string& out, std::string_view text) {
    PutNumber(out, text.size());
    out.append(text);
}

void PutTree(std::string& out, const Tree& tree) {
    PutNumber(out, tree.size());
    for (const TreeEntry& entry : tree) {
        PutText(out, entry.path);
        PutNumber(out, static_cast<std::uint64_t>(entry.kind));
        PutNumber(out, entry.mode);
        PutText(out, entry.bytes);
    }
}

// The order of the fields here is the format: Decode reads them back in the same sequence with
// nothing to name them, so a field added, dropped or moved must change in both functions together.
std::string Encode(const Outcome& outcome) {
    std::string out;
    PutNumber(out, static_cast<std::uint64_t>(outcome.state));
    PutText(out, outcome.why);
    // Widening through the signed type keeps a negative status intact: -1 becomes 64 one bits, and
    // Decode's casts turn that back into -1.
    PutNumber(out, static_cast<std::uint64_t>(static_cast<std::int64_t>(outcome.exitStatus)));
    PutNumber(out, static_cast<std::uint64_t>(outcome.signal));
    PutText(out, outcome.out);
    PutText(out, outcome.err);
    PutTree(out, outcome.before);
    PutTree(out, outcome.after);
    PutNumber(out, outcome.freeBytes.size());
    for (const std::uint64_t free : outcome.freeBytes) PutNumber(out, free);
    return out;
}

// Reads the fields written by PutNumber, PutText and PutTree from the front of a view it doesn't
// own, so the bytes must outlive it. A read that runs short clears ok_ for good and yields zero or
// an empty value, which lets Decode read everything straight through and check once at the end.
class Decoder {
public:
    explicit Decoder(std::string_view bytes) : rest_(bytes) {}

    // Leftover bytes count as failure too, so a report that is longer than the format expects is
    // refused just like one that is too short.
    bool Complete() const { return ok_ && rest_.empty(); }

    std::uint64_t Number() {
        std::uint64_t value = 0;
        if (rest_.size() < sizeof value) {
            ok_ = false;
            return 0;
        }
        std::memcpy(&value, rest_.data(), sizeof value);
        rest_.remove_prefix(sizeof value);
        return value;
    }

    std::string Text() {
        const std::uint64_t size = Number();
        // Compared before anything is copied, so a damaged length can neither read past the end
        // nor ask for a huge string. When Number has already failed, the size is 0 and the text
        // comes out empty.
        if (size > rest_.size()) {
            ok_ = false;
            return {};
        }
        std::string text(rest_.substr(0, size));
        rest_.remove_prefix(size);
        return text;
    }

    Tree Entries() {
        Tree tree;
        const std::uint64_t count = Number();
        // Testing ok_ on each pass ends the loop at the first short read; otherwise a garbled
        // count could keep appending empty entries almost without end.
        for (std::uint64_t i = 0; ok_ && i < count; ++i) {
            TreeEntry entry;
            entry.path = Text();
            entry.kind = static_cast<EntryKind>(Number());
            entry.mode = static_cast<mode_t>(Number());
            entry.bytes = Text();
            tree.push_back(std::move(entry));
        }
        return tree;
    }

private:
    std::string_view rest_;
    bool ok_ = true;
};

Outcome Decode(std::string_view bytes) {
    Decoder decoder(bytes);
    Outcome outcome;
    outcome.state = static_cast<RunState>(decoder.Number());
    outcome.why = decoder.Text();
    outcome.exitStatus = static_cast<int>(static_cast<std::int64_t>(decoder.Number()));
    outcome.signal = static_cast<int>(decoder.Number());
    outcome.out = decoder.Text();
    outcome.err = decoder.Text();
    outcome.before = decoder.Entries();
    outcome.after = decoder.Entries();
    const std::uint64_t mounts = decoder.Number();
    // The cap bounds the loop when the count itself is damaged. A report with more than 64 numbers
    // leaves bytes unread, so Complete turns it down below.
    for (std::uint64_t i = 0; i < mounts && i < 64; ++i) outcome.freeBytes.push_back(decoder.Number());
    if (!decoder.Complete()) return Stopped(RunState::Broken, "the child's report was cut short");
    return outcome;
}

// ---- Plain descriptor work ------------------------------------------------------------------

bool WriteAll(int descriptor, std::string_view bytes) {
    // A pipe or file may take only part of the bytes at once, so each pass drops what was accepted
    // and offers the rest. Empty input succeeds without a write.
    while (!bytes.empty()) {
        const ssize_t count = write(descriptor, bytes.data(), bytes.size());
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return true;
}

std::string ReadAll(int descriptor) {
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t count = read(descriptor, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        // End of file and a read error both return what has arrived so far. Callers therefore
        // judge the bytes themselves: RunTool by their size, Decode by their structure.
        if (count <= 0) return bytes;
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
}

// Reads the tool's standard output and error side by side, so neither pipe can fill up and
// stall it, until it has closed both.
void Collect(int outPipe, int errPipe, std::string& out, std::string& err) {
    // Takes over both descriptors: each is closed when its stream ends and its slot set to -1,
    // which poll ignores, so the loop goes on with the other one alone.
    pollfd fds[2] = {{outPipe, POLLIN, 0}, {errPipe, POLLIN, 0}};
    std::string* texts[2] = {&out, &err};
    char buffer[65536];
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        for (int i = 0; i < 2; ++i) {
            // Any event leads to a read, not just POLLIN: when the writer has closed its end, poll
            // may report only POLLHUP, and the read returning 0 is what retires the slot.
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            const ssize_t count = read(fds[i].fd, buffer, sizeof buffer);
            if (count > 0) {
                texts[i]->append(buffer, static_cast<std::size_t>(count));
            } else if (count == 0 || errno != EINTR) {
                close(fds[i].fd);
                fds[i].fd = -1;
            }
        }
    }
}

// Returns the raw wait status, to be taken apart with the W macros. The -1 for a failed wait
// counts as neither a normal exit nor a signal there.
int WaitFor(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return status;
}

// ---- Inside the namespace -------------------------------------------------------------------

// Why the namespace or a mount could not be had, or an empty text.
std::string EnterPrivateNamespace() {
    // Must run in a forked child, since unshare changes the calling process for the rest of its
    // life. Checking for root first gives a plain reason instead of a bare permission error.
    if (geteuid() != 0) return "mounting file systems needs root";
    if (unshare(CLONE_NEWNS) != 0) return SystemError("unshare(CLONE_NEWNS)");
    // Without this, mounts made below could propagate back to the machine's own namespace.
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return SystemError("making / private");
    }
    return {};
}

std::string MountTmpfs(const std::string& directory, const std::string& options) {
    // The mount's own options follow the fixed mode: "size=8192" gives "mode=0755,size=8192".
    const std::string data = options.empty() ? "mode=0755" : "mode=0755," + options;
    if (mount("tmpfs", directory.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, data.c_str()) != 0) {
        return SystemError("mounting a tmpfs with " + data);
    }
    return {};
}

std::string MountAll(const std::string& scratch, const Layout& layout) {
    // The scratch directory gets a tmpfs of its own first, so the mount points made below it exist
    // only inside the namespace and the real directory stays empty. Mounts are made in layout
    // order, so one nested in another has to be listed after it.
    if (std::string refused = MountTmpfs(scratch, "size=1m"); !refused.empty()) return refused;
    for (const Mount& each : layout.mounts) {
        const std::string directory = scratch + "/" + each.path;
        if (mkdir(directory.c_str(), 0755) != 0) return SystemError("mkdir " + each.path);
        if (std::string refused = MountTmpfs(directory, each.options); !refused.empty()) {
            return refused;
        }
    }
    return {};
}

// A separate pass after MakeNodes, because nothing could be created on a mount that was already
// read-only.
std::string RemountReadOnly(const std::string& scratch, const Layout& layout) {
    for (const Mount& each : layout.mounts) {
        if (!each.readOnly) continue;
        const std::string directory = scratch + "/" + each.path;
        // A remount sets the flags afresh, so nosuid and nodev are named again to keep them.
        if (mount(nullptr, directory.c_str(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV,
                  nullptr) != 0) {
            return SystemError("remounting " + each.path + " read-only");
        }
    }
    return {};
}

// Creates one node and returns an empty text on success. Parent directories aren't made, so they
// must come earlier in the layout, and a path listed twice fails because it already exists.
std::string MakeNode(const std::string& scratch, const Node& node) {
    const std::string path = scratch + "/" + node.path;
    switch (node.kind) {
        case EntryKind::Directory:
            if (mkdir(path.c_str(), 0700) != 0) return SystemError("mkdir " + node.path);
            break;
        case EntryKind::File: {
            const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (descriptor < 0) return SystemError("creating " + node.path);
            const bool written = WriteAll(descriptor, node.bytes);
            // close may change errno, so the error of the write is put aside and restored for
            // SystemError.
            const int error = errno;
            close(descriptor);
            errno = error;
            if (!written) return SystemError("writing " + node.path);
            break;
        }
        case EntryKind::Link:
            if (symlink(node.bytes.c_str(), path.c_str()) != 0) return SystemError("symlink " + node.path);
            // Returns before the chmod below, which would follow the link and change its target,
            // or fail if the target doesn't exist.
            return {};
        case EntryKind::Other: return "a layout node of no known kind: " + node.path;
    }
    // The mode given at creation is cut by the umask, chmod's is not: with a umask of 022, asking
    // open for 0666 would give 0644, while this gives 0666.
    if (chmod(path.c_str(), node.mode) != 0) return SystemError("chmod " + node.path);
    return {};
}

std::string MakeNodes(const std::string& scratch, const Layout& layout) {
    for (const Node& node : layout.nodes) {
        if (std::string failed = MakeNode(scratch, node); !failed.empty()) return failed;
    }
    return {};
}

// One number for each mount, in layout order. It counts what an unprivileged user may still use,
// and a mount that can't be queried gives 0.
std::vector<std::uint64_t> FreeBytes(const std::string& scratch, const Layout& layout) {
    std::vector<std::uint64_t> free;
    for (const Mount& each : layout.mounts) {
        struct statvfs status {};
        const std::string directory = scratch + "/" + each.path;
        free.push_back(statvfs(directory.c_str(), &status) == 0
                           ? std::uint64_t{status.f_bavail} * status.f_frsize
                           : 0);
    }
    return free;
}

// What went wrong between fork and exec, sent through a pipe that exec closes.
struct StartFailure {
    enum Step : int { Prepare, DropPrivileges, Exec } step;
    int error;
};

[[noreturn]] void FailStart(int reportPipe, StartFailure::Step step) {
    // errno is captured before the write can alter it. The struct is far smaller than a pipe's
    // atomic write size, so the reader gets all of it or nothing.
    const StartFailure failure{step, errno};
    [[maybe_unused]] const ssize_t sent = write(reportPipe, &failure, sizeof failure);
    _exit(127);
}

// Runs between fork and exec of the tool.
[[noreturn]] void BecomeTool(int executable, char* const* argv, const std::string& directory,
                             const ToolRun& run, int outPipe, int errPipe, int reportPipe) {
    const int input = open("/dev/null", O_RDONLY);
    // dup2 copies don't inherit close-on-exec, so descriptors 0, 1 and 2 stay open in the tool
    // while the originals close. SIGXFSZ goes back to its default because an ignored signal would
    // stay ignored across exec, and the file size limit would then show up only as a write error.
    if (input < 0 || dup2(input, 0) < 0 || dup2(outPipe, 1) < 0 || dup2(errPipe, 2) < 0 ||
        chdir(directory.c_str()) != 0 || signal(SIGXFSZ, SIG_DFL) == SIG_ERR) {
        FailStart(reportPipe, StartFailure::Prepare);
    }
    umask(kToolUmask);
    const rlimit fileSize{run.fileSizeLimit, run.fileSizeLimit};
    if (run.fileSizeLimit != 0 && setrlimit(RLIMIT_FSIZE, &fileSize) != 0) {
        FailStart(reportPipe, StartFailure::Prepare);
    }
    // The order matters: once setuid has given up root, the process may no longer clear its groups
    // or change its group id.
    if (run.asNobody && (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
        FailStart(reportPipe, StartFailure::DropPrivileges);
    }
    // A pending alarm survives exec but isn't inherited through fork, so it has to be set here, in
    // the process that becomes the tool.
    alarm(kToolSecondsAtMost);
    fexecve(executable, argv, environ);
    FailStart(reportPipe, StartFailure::Exec);
}

void RunTool(const std::string& scratch, const ToolRun& run, Outcome& outcome) {
    // Opened while still root, so the ordinary user need not reach the build directory by path.
    const int executable = open(PELMORY_EXECUTABLE, O_RDONLY | O_CLOEXEC);
    if (executable < 0) {
        outcome = Stopped(RunState::Broken, SystemError("opening " PELMORY_EXECUTABLE));
        return;
    }
    std::string program = PELMORY_EXECUTABLE;
    // exec wants pointers to writable characters, so the arguments are copied. argv points into
    // program and these strings, which must stay unchanged until the fork has copied them.
    std::vector<std::string> arguments = run.arguments;
    std::vector<char*> argv{program.data()};
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const std::string directory = run.directory.empty() ? scratch : scratch + "/" + run.directory;

    int out[2], err[2], report[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0 || pipe2(report, O_CLOEXEC) != 0) {
        outcome = Stopped(RunState::Broken, SystemError("pipe"));
        return;
    }
    const pid_t tool = fork();
    if (tool < 0) {
        outcome = Stopped(RunState::Broken, SystemError("fork"));
        return;
    }
    if (tool == 0) BecomeTool(executable, argv.data(), directory, run, out[1], err[1], report[1]);
    // The parent's write ends must go before reading: while one stays open here, its pipe never
    // reaches end of file and Collect or ReadAll would wait forever.
    close(out[1]);
    close(err[1]);
    close(report[1]);
    close(executable);
    Collect(out[0], err[0], outcome.out, outcome.err);
    // Empty once exec has succeeded, since that closes the last write end. A whole StartFailure
    // means the tool never ran, and the exit status 127 that comes with it is not the tool's own.
    const std::string started = ReadAll(report[0]);
    close(report[0]);
    const int status = WaitFor(tool);

    if (started.size() == sizeof(StartFailure)) {
        StartFailure failure{};
        std::memcpy(&failure, started.data(), sizeof failure);
        const bool privileges = failure.step == StartFailure::DropPrivileges;
        // Not being able to change user is put down to the environment and skips the test; any
        // other failure before exec counts as broken.
        outcome.state = privileges ? RunState::Skipped : RunState::Broken;
        outcome.why = std::string(privileges ? "changing to user 65534" : "starting the tool") + ": " +
                      std::strerror(failure.error);
        return;
    }
    outcome.state = RunState::Ran;
    if (WIFEXITED(status)) outcome.exitStatus = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
}

// Runs in the forked child and sorts failures by cause: a refused namespace, mount or remount
// gives Skipped, while a layout node that can't be made gives Broken.
Outcome InNamespace(const std::string& scratch, const Layout& layout, const ToolRun& run) {
    if (std::string refused = EnterPrivateNamespace(); !refused.empty()) {
        return Stopped(RunState::Skipped, refused);
    }
    if (std::string refused = MountAll(scratch, layout); !refused.empty()) {
        return Stopped(RunState::Skipped, refused);
    }
    if (std::string failed = MakeNodes(scratch, layout); !failed.empty()) {
        return Stopped(RunState::Broken, failed);
    }
    if (std::string refused = RemountReadOnly(scratch, layout); !refused.empty()) {
        return Stopped(RunState::Skipped, refused);
    }
    Outcome outcome;
    // Taken after the read-only remounts and just before the tool starts, so differences from the
    // later snapshot come from the run and not from the setup.
    outcome.before = SnapshotTree(scratch);
    outcome.freeBytes = FreeBytes(scratch, layout);
    RunTool(scratch, run, outcome);
    // Without a run there is nothing to compare, so after is left as it was and only before and
    // the free space are filled in.
    if (outcome.state == RunState::Ran) outcome.after = SnapshotTree(scratch);
    return outcome;
}

std::string ScratchPattern() {
    // An empty TMPDIR is treated like an unset one; otherwise the pattern would land directly
    // under the root directory.
    const char* base = std::getenv("TMPDIR");
    return std::string(base && *base ? base : "/tmp") + "/pelmory-faults-XXXXXX";
}

}  // namespace

Node Directory(std::string path, mode_t mode) {
    return {EntryKind::Directory, std::move(path), {}, mode};
}

Node File(std::string path, std::string bytes, mode_t mode) {
    return {EntryKind::File, std::move(path), std::move(bytes), mode};
}

Node Link(std::string path, std::string target) {
    // The target travels in the bytes field. The mode is the one Linux reports for symbolic links,
    // and MakeNode never applies it.
    return {EntryKind::Link, std::move(path), std::move(target), 0777};
}

// Gives a tmpfs size option for files of these sizes, each rounded up to whole pages because tmpfs
// hands out space by the page. With 4096-byte pages, sizes 1, 4096 and 4097 and one spare page
// make 1 + 1 + 1 + 2 = 5 pages, so "size=20480". An empty file adds none. The total has to fit in
// 32 bits.
std::string RoomFor(std::initializer_list<std::size_t> fileSizes, std::size_t sparePages) {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    std::size_t pages = sparePages;
    for (const std::size_t size : fileSizes) pages += (size + page - 1) / page;
    return "size=" + UnsignedText(static_cast<std::uint32_t>(pages * page));
}

Outcome RunInPrivateMounts(const Layout& layout, const ToolRun& run) {
    // Not const, because mkdtemp writes the name it chose over the X's in place.
    std::string scratch = ScratchPattern();
    if (mkdtemp(scratch.data()) == nullptr) {
        return Stopped(RunState::Broken, SystemError("mkdtemp " + scratch));
    }

    Outcome outcome;
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        outcome = Stopped(RunState::Broken, SystemError("pipe"));
    } else if (const pid_t child = fork(); child < 0) {
        outcome = Stopped(RunState::Broken, SystemError("fork"));
        close(report[0]);
        close(report[1]);
    } else if (child == 0) {
        close(report[0]);
        // _exit, not exit: the child is a copy of the test process and must not run its
        // clean-up or flush its buffers a second time.
        _exit(WriteAll(report[1], Encode(InNamespace(scratch, layout, run))) ? 0 : 1);
    } else {
        close(report[1]);
        // Read to the end before waiting: a report larger than the pipe's buffer blocks the child
        // in its write, and waiting for it first would leave both processes stuck.
        const std::string bytes = ReadAll(report[0]);
        close(report[0]);
        const int status = WaitFor(child);
        outcome = WIFEXITED(status) && WEXITSTATUS(status) == 0
                      ? Decode(bytes)
                      : Stopped(RunState::Broken, "the namespace child did not end cleanly");
    }
    // The namespace is gone with the child, and its mounts with it: the directory on the real
    // file system must be as empty as mkdtemp made it.
    if (rmdir(scratch.c_str()) != 0 && outcome.state != RunState::Broken) {
        outcome = Stopped(RunState::Broken, SystemError("removing " + scratch + " after the run"));
    }
    return outcome;
}

}  // namespace pelmory::faults

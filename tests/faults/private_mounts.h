// Runs the real pelmory executable on file systems that exist for one run only.
//
// A forked child enters a mount namespace of its own (nothing it mounts is seen outside it),
// mounts a tmpfs on a fresh scratch directory, mounts the layout's further tmpfs file systems
// inside it, lays out the files, runs the tool there and sends back what the tool printed and
// what the tree held before and after the run. When the child ends, its namespace and every
// mount in it end too; the scratch directory is then removed, and it must be empty again.
//
// Where the machine does not let the test make a namespace, mount, or change user, the outcome
// says Skipped: the tests need root (or the capabilities to mount) and are skipped without it.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "file_tree.h"

namespace pelmory::faults {

// A tmpfs mounted at path (relative to the scratch directory) with these options after
// "mode=0755"; read-only ones are remounted so once the layout's nodes are in place.
struct Mount {
    std::string path;
    std::string options;
    bool readOnly = false;
};

// A directory, file or link the layout makes, owned by root, with exactly this mode.
struct Node {
    EntryKind kind = EntryKind::File;
    std::string path;
    std::string bytes;  // a file's contents or a link's target
    mode_t mode = 0644;
};

Node Directory(std::string path, mode_t mode);
Node File(std::string path, std::string bytes, mode_t mode = 0644);
Node Link(std::string path, std::string target);

// The mounts are made first, in order, then the nodes, in order.
struct Layout {
    std::vector<Mount> mounts;
    std::vector<Node> nodes;
};

// The tmpfs size option that holds files of these sizes with spare pages left over, counted
// in whole pages as tmpfs counts them.
std::string RoomFor(std::initializer_list<std::size_t> fileSizes, std::size_t sparePages);

struct ToolRun {
    std::vector<std::string> arguments;
    std::string directory;  // working directory, relative to the scratch directory
    bool asNobody = false;  // run as user and group 65534, without supplementary groups
    // When not 0, the largest file the tool may write, in bytes ("ulimit -f"). The tool starts
    // with SIGXFSZ at its default action, as from an ordinary shell.
    std::uint64_t fileSizeLimit = 0;
};

enum class RunState { Ran, Skipped, Broken };

struct Outcome {
    RunState state = RunState::Broken;
    std::string why;  // for Skipped and Broken
    int exitStatus = -1;
    int signal = 0;
    std::string out;
    std::string err;
    Tree before;  // the scratch tree once the layout was made
    Tree after;   // the scratch tree after the tool ended
    std::vector<std::uint64_t> freeBytes;  // free space on each of the layout's mounts, before the run
};

// The umask the tool runs with, so the mode of a file it creates is known.
inline constexpr mode_t kToolUmask = 022;

Outcome RunInPrivateMounts(const Layout& layout, const ToolRun& run);

}  // namespace pelmory::faults

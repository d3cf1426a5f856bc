#pragma once

#include <sys/types.h>

#include <optional>
#include <string_view>
#include <vector>

namespace korvane::soak {

// What one process holds, in MB (2^20 bytes), from /proc/<pid>/smaps_rollup. Anonymous memory
// (heap and private mappings) is what a leak grows; PSS also counts the process's share of the
// libraries and files it maps, so it moves when other programs that map them start or end.
struct Memory {
    double anonymousMb = 0;
    double pssMb = 0;
};

// The memory of a program's process tree: every process together, and the first one (the
// program's own, the main process) alone. The rest is Chromium's helper processes: the page
// renderers and the zygotes they are forked from (a renderer keeps its zygote's command line,
// so the two cannot be told apart from it).
struct TreeMemory {
    Memory total;
    Memory main;
    int processes = 0;

    Memory helpers() const { return {total.anonymousMb - main.anonymousMb, total.pssMb - main.pssMb}; }
};

// The process and its descendants, the process first; with a marker also every other process
// whose command line contains it (a helper that was started detached, as Chromium's crash
// handler is). Processes that end meanwhile are left out.
std::vector<pid_t> processTree(pid_t root, std::string_view commandLineMarker = {});

// True while the process exists and has not ended (a zombie has ended).
bool isProcessRunning(pid_t pid);

// The process's memory; nothing when it has ended or cannot be read.
std::optional<Memory> processMemory(pid_t pid);

TreeMemory treeMemory(pid_t root, std::string_view commandLineMarker = {});

} // namespace korvane::soak

/*
 * Reads Linux /proc to find a process's descendants and to add up their memory. runningProcesses
 * and parentOf give a parent-to-children map. processTree walks that map from a root and adds any
 * process whose command line holds the marker. treeMemory sums the smaps_rollup figures of each
 * member through processMemory.
 */
#include "process_memory.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

namespace korvane::soak {

namespace {

namespace fs = std::filesystem;

std::string readProcFile(pid_t pid, const char* name)
{
    // A missing or unreadable file gives an empty string, which every caller here treats as a
    // process that is gone.
    std::ifstream in(fs::path("/proc") / std::to_string(pid) / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The parent of a process from /proc/<pid>/stat: the fields after the command name, which is
// in parentheses and may itself hold blanks and parentheses, are "state ppid ...".
std::optional<pid_t> parentOf(pid_t pid)
{
    const std::string stat = readProcFile(pid, "stat");
    // Example: "42 (a) b) S 7 ..." is split after the last ')', leaving " S 7 ...", so the state
    // is S and the parent is 7.
    const auto close = stat.rfind(')');
    if (close == std::string::npos)
        return std::nullopt;
    std::istringstream fields(stat.substr(close + 1));
    std::string state;
    long parent = 0;
    if (!(fields >> state >> parent))
        return std::nullopt;
    return static_cast<pid_t>(parent);
}

std::vector<pid_t> runningProcesses()
{
    std::vector<pid_t> pids;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        char* end = nullptr;
        const long pid = std::strtol(name.c_str(), &end, 10);
        // The end check keeps only names made entirely of digits, so entries such as "self" are
        // skipped. A failed directory read gives an empty list.
        if (pid > 0 && end && *end == '\0')
            pids.push_back(static_cast<pid_t>(pid));
    }
    return pids;
}

// A "Name:   1234 kB" line of smaps_rollup, in MB.
double fieldMb(const std::string& rollup, std::string_view name)
{
    // Requiring the line start and the colon keeps "Pss" from matching "SwapPss:" or "Pss_Anon:".
    // Example: "Pss:   2048 kB" gives 2.0, and a missing field gives 0.
    const std::string key = "\n" + std::string(name) + ":";
    const auto at = rollup.find(key);
    if (at == std::string::npos)
        return 0;
    return std::strtod(rollup.c_str() + at + key.size(), nullptr) / 1024.0;
}

} // namespace

std::vector<pid_t> processTree(pid_t root, std::string_view commandLineMarker)
{
    std::multimap<pid_t, pid_t> children;
    std::vector<pid_t> marked;
    for (const pid_t pid : runningProcesses()) {
        if (const auto parent = parentOf(pid))
            children.emplace(*parent, pid);
        // In cmdline the arguments are separated by NUL bytes rather than blanks, which affects
        // markers that span arguments.
        if (!commandLineMarker.empty() && pid != root
            && readProcFile(pid, "cmdline").find(commandLineMarker) != std::string::npos)
            marked.push_back(pid);
    }
    std::vector<pid_t> tree;
    // A root that has ended or never existed gives an empty tree, even when marked processes
    // exist.
    if (!parentOf(root))
        return tree;
    tree.push_back(root);
    // Breadth-first: the vector grows while it is walked by index, so children found later are
    // visited in turn.
    for (std::size_t i = 0; i < tree.size(); ++i) {
        const auto [first, last] = children.equal_range(tree[i]);
        for (auto it = first; it != last; ++it)
            tree.push_back(it->second);
    }
    for (const pid_t pid : marked) {
        if (std::find(tree.begin(), tree.end(), pid) == tree.end())
            tree.push_back(pid);
    }
    return tree;
}

bool isProcessRunning(pid_t pid)
{
    const std::string stat = readProcFile(pid, "stat");
    const auto close = stat.rfind(')');
    // A zombie (Z) or dead (X) state counts as ended, so an exited but unreaped child reads as not
    // running.
    return close != std::string::npos && stat.compare(close, 3, ") Z") != 0 && stat.compare(close, 3, ") X") != 0;
}

std::optional<Memory> processMemory(pid_t pid)
{
    // The leading line feed lets every field be found as "\nName:".
    const std::string rollup = "\n" + readProcFile(pid, "smaps_rollup");
    if (rollup.find("\nPss:") == std::string::npos)
        return std::nullopt;
    return Memory{fieldMb(rollup, "Anonymous"), fieldMb(rollup, "Pss")};
}

TreeMemory treeMemory(pid_t root, std::string_view commandLineMarker)
{
    TreeMemory memory;
    // Processes that vanish or whose smaps_rollup cannot be read are skipped. main keeps its
    // default when the root's cannot be read, and processes counts only the processes that were
    // summed.
    for (const pid_t pid : processTree(root, commandLineMarker)) {
        const auto process = processMemory(pid);
        if (!process)
            continue;
        if (pid == root)
            memory.main = *process;
        memory.total.anonymousMb += process->anonymousMb;
        memory.total.pssMb += process->pssMb;
        ++memory.processes;
    }
    return memory;
}

} // namespace korvane::soak

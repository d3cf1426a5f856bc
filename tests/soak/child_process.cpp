/*
 * Starts a soak program with posix_spawn, appends its output to a log file, and builds its
 * environment from the soak's own. It also stops the program together with the processes around
 * it. stop reads the process tree before signalling, polls isRunning (which reaps the child with
 * waitpid), then deals with tree members that outlived the child through waitForEnd.
 */
#include "child_process.h"

#include "process_memory.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

extern char** environ;

namespace korvane::soak {

namespace {

using namespace std::chrono_literals;

// Waits until every process has ended; false when time ran out.
bool waitForEnd(const std::vector<pid_t>& pids, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        bool anyAlive = false;
        for (const pid_t pid : pids)
            anyAlive = anyAlive || isProcessRunning(pid);
        if (!anyAlive)
            return true;
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

} // namespace

bool ChildProcess::start(const std::vector<std::string>& arguments,
                         const std::vector<std::pair<std::string, std::string>>& environment,
                         const std::filesystem::path& log)
{
    if (m_running || arguments.empty())
        return false;
    std::vector<std::string> variables;
    // A variable is dropped when its name is among the overrides. The match is on the "name="
    // prefix, so an override of HOME does not drop HOMEDIR.
    for (char** variable = environ; *variable; ++variable) {
        const std::string text = *variable;
        bool replaced = false;
        for (const auto& [name, value] : environment)
            replaced = replaced || text.compare(0, name.size() + 1, name + "=") == 0;
        if (!replaced)
            variables.push_back(text);
    }
    for (const auto& [name, value] : environment)
        variables.push_back(name + "=" + value);

    // argv and envp point into arguments and variables, which live until after posix_spawn has
    // read them.
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    // Stderr is duplicated from the log descriptor opened just before, so both streams share one
    // append position. The dup2 must therefore come after the open.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // posix_spawn runs the path in argv[0] as given, with no PATH search.
    const int error = posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    m_running = error == 0;
    return m_running;
}

bool ChildProcess::isRunning()
{
    if (!m_running)
        return false;
    int status = 0;
    // WNOHANG returns at once. When it reports the child as ended, that child is reaped, and later
    // calls return false without asking again.
    if (::waitpid(m_pid, &status, WNOHANG) == m_pid)
        m_running = false;
    return m_running;
}

void ChildProcess::stop(const std::string& commandLineMarker)
{
    if (!m_running)
        return;
    // The tree is read while the program still runs. Once it ends, its children get a new parent
    // and can no longer be found through parentage, only through the marker.
    const std::vector<pid_t> tree = processTree(m_pid, commandLineMarker);
    ::kill(m_pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (isRunning() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(100ms);
    // The SIGKILL path waits without a time limit, so the child is reaped before the helpers are
    // handled.
    if (isRunning()) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_running = false;
    }
    // The helpers normally end with their parent.
    std::vector<pid_t> left;
    // Helpers still alive get SIGTERM after three seconds and SIGKILL after three more. Nothing
    // waits after the last SIGKILL.
    for (const pid_t pid : tree) {
        if (pid != m_pid && isProcessRunning(pid))
            left.push_back(pid);
    }
    if (waitForEnd(left, 3s))
        return;
    for (const pid_t pid : left)
        ::kill(pid, SIGTERM);
    if (waitForEnd(left, 3s))
        return;
    for (const pid_t pid : left)
        ::kill(pid, SIGKILL);
}

} // namespace korvane::soak

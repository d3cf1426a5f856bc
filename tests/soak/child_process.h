#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace korvane::soak {

// A program the soak starts: its standard output and error go to a log file, its environment
// is the soak's own with some variables set. Stopping it ends its whole process tree (a
// browser's helper processes with it), by process id; so does the destructor.
class ChildProcess final
{
public:
    ChildProcess() = default;
    ~ChildProcess() { stop(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // False when the program cannot be started.
    bool start(const std::vector<std::string>& arguments,
               const std::vector<std::pair<std::string, std::string>>& environment, const std::filesystem::path& log);
    pid_t pid() const { return m_pid; }
    bool isRunning();
    // SIGTERM to the program, SIGKILL after ten seconds; then the same for every process of its
    // tree that is left. A marker also takes the processes whose command line holds it.
    void stop(const std::string& commandLineMarker = {});

private:
    pid_t m_pid = 0;
    bool m_running = false;
};

} // namespace korvane::soak

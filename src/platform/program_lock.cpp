#include "platform/program_lock.h"

#ifndef _WIN32
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace korvane {

#ifndef _WIN32

namespace {

// The lock file of the folder, never through a link another user may have put there; the
// descriptor does not go to the programs the process starts (browser helpers, the updater).
int openLockFile(const std::filesystem::path& programDir, bool create)
{
    const std::string path = (programDir / kProgramLockFile).string();
    constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW;
    if (create) {
        const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | kFlags, 0600);
        if (descriptor >= 0)
            return descriptor;
    }
    // A folder that cannot be written may still hold the file from an earlier run.
    return ::open(path.c_str(), O_RDONLY | kFlags);
}

} // namespace

ProgramFolderLock::ProgramFolderLock(const std::filesystem::path& programDir)
{
    m_descriptor = openLockFile(programDir, true);
    if (m_descriptor < 0)
        return;
    if (::flock(m_descriptor, LOCK_EX | LOCK_NB) == 0) {
        m_state = State::Held;
        return;
    }
    m_state = errno == EWOULDBLOCK ? State::HeldElsewhere : State::Unavailable;
    ::close(m_descriptor);
    m_descriptor = -1;
}

ProgramFolderLock::~ProgramFolderLock()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

bool ProgramFolderLock::isHeld(const std::filesystem::path& programDir)
{
    const int descriptor = openLockFile(programDir, false);
    if (descriptor < 0)
        return false;
    const bool held = ::flock(descriptor, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(descriptor);
    return held;
}

#else

// Windows keeps no lock here: one copy per folder is not enforced there.
ProgramFolderLock::ProgramFolderLock(const std::filesystem::path&) : m_state(State::Held) { }
ProgramFolderLock::~ProgramFolderLock() = default;
bool ProgramFolderLock::isHeld(const std::filesystem::path&)
{
    return false;
}

#endif

} // namespace korvane

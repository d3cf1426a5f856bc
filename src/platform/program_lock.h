#pragma once

// One running copy per program folder: the copy that starts holds a lock on the file
// "korvane.lock" in the folder for its whole run. The system lets go of the lock when the
// process ends, however it ends, so a copy that crashed never blocks the next start. A second
// copy on the same folder would delete the first one's browser profile and write the same
// database, settings and logs.

#include <filesystem>
#include <string_view>

namespace korvane {

inline constexpr std::string_view kProgramLockFile = "korvane.lock";

class ProgramFolderLock final
{
public:
    enum class State {
        Held,           // this process holds the folder for its run
        HeldElsewhere,  // a running copy holds it
        Unavailable,    // the lock file can be neither made nor opened (a folder that cannot be written)
    };

    // Tries once to take the folder; the lock is held until the object goes.
    explicit ProgramFolderLock(const std::filesystem::path& programDir);
    ~ProgramFolderLock();
    ProgramFolderLock(const ProgramFolderLock&) = delete;
    ProgramFolderLock& operator=(const ProgramFolderLock&) = delete;

    State state() const { return m_state; }

    // Whether a running copy holds programDir, without taking it.
    static bool isHeld(const std::filesystem::path& programDir);

private:
    int m_descriptor = -1;
    State m_state = State::Unavailable;
};

} // namespace korvane

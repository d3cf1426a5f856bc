#include "platform/private_files.h"

#include <atomic>
#include <system_error>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace korvane {

namespace {

#ifndef _WIN32
constexpr mode_t kPrivateMask = S_IRWXG | S_IRWXO;
// The umask the process had before restrictNewFilesToUser(); -1 before it ran.
std::atomic<int> g_userMask{-1};
#endif

} // namespace

void restrictNewFilesToUser()
{
#ifndef _WIN32
    const mode_t before = ::umask(kPrivateMask);
    // A second call finds the private mask, not the user's.
    if (before != kPrivateMask || g_userMask.load() < 0)
        g_userMask.store(static_cast<int>(before));
#endif
}

std::optional<std::filesystem::perms> userFilePermissions()
{
#ifndef _WIN32
    const int mask = g_userMask.load();
    if (mask >= 0)
        return std::filesystem::perms(0666 & ~mask);
#endif
    return std::nullopt;
}

std::optional<std::filesystem::perms> chosenFilePermissions(const std::filesystem::path& file,
                                                            const std::filesystem::path& programDir)
{
    namespace fs = std::filesystem;
    std::error_code fileError;
    std::error_code homeError;
    // Folders as they really are: a link into the program folder leads inside.
    const fs::path folder = fs::weakly_canonical(fs::absolute(file, fileError).parent_path(), fileError);
    const fs::path home = fs::weakly_canonical(programDir, homeError);
    if (fileError || homeError)
        return std::nullopt;  // where it lies is unknown: the private default
    const fs::path relative = folder.lexically_relative(home);
    const bool inside = !relative.empty() && *relative.begin() != "..";
    return inside ? std::nullopt : userFilePermissions();
}

bool restrictFolderToUser(const std::filesystem::path& folder)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_status status = fs::status(folder, error);
    if (error || !fs::is_directory(status))
        return false;
    fs::permissions(folder, fs::perms::group_all | fs::perms::others_all, fs::perm_options::remove, error);
    return !error;
}

} // namespace korvane

#include "platform/private_files.h"

#include <system_error>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace korvane {

void restrictNewFilesToUser()
{
#ifndef _WIN32
    ::umask(S_IRWXG | S_IRWXO);
#endif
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

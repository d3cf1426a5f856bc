#include "core/support_files.h"

#include "common/file_io.h"

#include <system_error>

namespace korvane {

namespace fs = std::filesystem;

std::string executableFileName(std::string_view base)
{
#ifdef _WIN32
    return std::string(base) + ".exe";
#else
    return std::string(base);
#endif
}

fs::path companionProgramPath(const fs::path& programDir)
{
    return programDir / executableFileName(kCompanionProgram);
}

fs::path updaterProgramPath(const fs::path& programDir)
{
    return programDir / kUpdateFolder / executableFileName(kUpdaterProgram);
}

bool isPresent(const fs::path& path)
{
    std::error_code error;
    return fs::symlink_status(path, error).type() != fs::file_type::not_found;
}

bool writeWhenMissing(const fs::path& path, std::string_view bytes)
{
    return !isPresent(path) && writeFileAtomically(path, bytes);
}

bool deployProgramCopy(const fs::path& source, const fs::path& target)
{
    if (isPresent(target))
        return false;
    std::string bytes;
    if (readWholeFile(source, bytes) != FileReadResult::Read)
        return false;
    // Like everything in the program folder, the copy is its user's alone.
    return writeFileAtomically(target, bytes, fs::perms::owner_all);
}

} // namespace korvane

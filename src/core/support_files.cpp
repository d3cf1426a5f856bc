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
    std::error_code error;
    const fs::file_status status = fs::symlink_status(target, error);
    const bool missing = status.type() == fs::file_type::not_found;
    if (!missing && (error || status.type() != fs::file_type::regular))
        return false;   // a folder or anything else of that name stays
    std::string bytes;
    if (readWholeFile(source, bytes) != FileReadResult::Read)
        return false;
    if (!missing) {
        // The copy of an earlier version (or one changed since) is replaced;
        // the same program is left as it is.
        const auto size = fs::file_size(target, error);
        std::string present;
        if (!error && size == bytes.size() && readWholeFile(target, present) == FileReadResult::Read
            && present == bytes)
            return false;
    }
    // Like everything in the program folder, the copy is its user's alone.
    return writeFileAtomically(target, bytes, fs::perms::owner_all);
}

} // namespace korvane

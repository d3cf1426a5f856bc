/*
 * Reads and writes whole files, and makes files only where nothing exists yet. writeFileAtomically
 * writes into a sibling name from siblingTempPath and syncs it through writeAndSync. It then sets
 * permissions and renames the file over the target, removing the temporary file on any failure.
 * canCreateFilesIn probes a folder with the same naming and createFileExclusively.
 */
#include "common/file_io.h"

#include <atomic>
#include <cstdio>
#include <fstream>
#include <cstdint>
#include <random>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace korvane {

namespace fs = std::filesystem;

namespace {

bool writeAndSync(const fs::path& file, std::string_view content)
{
    std::FILE* out = std::fopen(file.string().c_str(), "wb");
    if (!out)
        return false;
    // Each step runs even after an earlier one failed, so the file is always closed; the flush and
    // the sync put the bytes on disk before any rename.
    bool ok = std::fwrite(content.data(), 1, content.size(), out) == content.size();
    ok = std::fflush(out) == 0 && ok;
#ifdef _WIN32
    ok = _commit(_fileno(out)) == 0 && ok;
#else
    ok = fsync(fileno(out)) == 0 && ok;
#endif
    ok = std::fclose(out) == 0 && ok;
    return ok;
}

} // namespace

FileReadResult readWholeFile(const fs::path& file, std::string& content)
{
    std::error_code error;
    const fs::file_status status = fs::status(file, error);
    // Checked before the error, since a missing file also reports one.
    if (status.type() == fs::file_type::not_found)
        return FileReadResult::Missing;
    if (error || status.type() != fs::file_type::regular)
        return FileReadResult::Failed;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return FileReadResult::Failed;
    // In blocks, into room for the size the file has now (a file that grows meanwhile is read whole
    // all the same): a byte at a time, with the string doubling, took a second and twice the
    // memory for 20 MB.
    content.clear();
    if (const std::uintmax_t size = fs::file_size(file, error); !error)
        content.reserve(static_cast<size_t>(size));
    char block[64 * 1024];
    // read fails on the last short block, yet gcount still holds its bytes. The loop ends once a
    // read yields none, and only bad(), not end of file, counts as an error.
    while (in.read(block, sizeof block) || in.gcount() > 0)
        content.append(block, static_cast<size_t>(in.gcount()));
    return in.bad() ? FileReadResult::Failed : FileReadResult::Read;
}

fs::path siblingTempPath(const fs::path& file)
{
    // Drawn once per process; the atomic counter separates calls, even from different threads.
    static const unsigned processTag = std::random_device{}();
    static std::atomic<unsigned> counter{0};
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%08x.%u.tmp", processTag, counter.fetch_add(1));
    fs::path temp = file;
    temp += suffix;
    return temp;
}

bool createFileExclusively(const fs::path& file)
{
    // "x": made here or not at all, never an existing file opened.
    std::FILE* created = std::fopen(file.string().c_str(), "wbx");
    if (!created)
        return false;
    std::fclose(created);
    return true;
}

bool canCreateFilesIn(const fs::path& folder)
{
    const fs::path probe = siblingTempPath(folder / ".korvane-write-test");
    if (!createFileExclusively(probe))
        return false;
    std::error_code ignored;
    // The probe was made, which is the answer; a failed removal does not change it.
    fs::remove(probe, ignored);
    return true;
}

bool writeFileAtomically(const fs::path& file, std::string_view content, std::optional<fs::perms> permissions)
{
    const fs::path temp = siblingTempPath(file);
    std::error_code error;
    if (!writeAndSync(temp, content)) {
        fs::remove(temp, error);
        return false;
    }
    if (permissions) {
        // Set on the temporary file, so the target never shows the new content with other
        // permissions.
        fs::permissions(temp, *permissions, error);
        if (error) {
            fs::remove(temp, error);
            return false;
        }
    }
    fs::rename(temp, file, error);
    if (error) {
        fs::remove(temp, error);
        return false;
    }
    return true;
}

} // namespace korvane

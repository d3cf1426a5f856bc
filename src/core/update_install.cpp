/*
 * Carries out the updater's side of the hand-over. installUpdate reads temp.ini whole and accepts
 * it only when key.ini's key equals its MD5, then checks the address, folder, file name and digest
 * and gathers the restart options into the result. It then confirms the target is a regular file
 * and downloads to temp.exe through the given downloader or httpDownload. It deletes that file,
 * compares the bytes' SHA-256 with the digest, and writes them over the program with its old
 * permissions plus owner execute. The failed and ended helpers build each returned result.
 */
#include "core/update_install.h"

#include "common/crypto.h"
#include "common/file_io.h"
#include "common/text.h"
#include "core/ini_file.h"
#include "core/update_check.h"

#include <algorithm>
#include <system_error>

namespace korvane {

namespace fs = std::filesystem;

namespace {

bool isHexDigest(std::string_view text)
{
    // Only lower-case hex passes, so callers lower the text first; 63 or 65 characters fail.
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    });
}

// A bare file name: no folder part, not "." or "..".
bool isPlainFileName(std::string_view name)
{
    // Rejecting every separator and the dot names keeps catalog / filename inside the catalog
    // folder: "a/b" and "..\\x" both fail.
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string_view::npos;
}

// Used before the instructions are read, so program stays empty unless passed.
InstallResult failed(InstallOutcome outcome, std::string detail = {}, fs::path program = {})
{
    return InstallResult{outcome, std::move(detail), std::move(program)};
}

// The result so far with its outcome and detail.
InstallResult ended(InstallResult& result, InstallOutcome outcome, std::string detail = {})
{
    // Keeps the program and restart options already gathered, so the caller can still start the
    // old program after a download, digest or replace failure.
    result.outcome = outcome;
    result.detail = std::move(detail);
    return std::move(result);
}

} // namespace

bool startsProgramAgain(InstallOutcome outcome)
{
    return outcome == InstallOutcome::Installed || outcome == InstallOutcome::DownloadFailed
           || outcome == InstallOutcome::DigestMismatch || outcome == InstallOutcome::ReplaceFailed;
}

InstallResult installUpdate(const fs::path& updateDir, const InstallOptions& options)
{
    const fs::path instructions = updateDir / kHandOverFile;
    std::string content;
    if (readWholeFile(instructions, content) != FileReadResult::Read)
        return failed(InstallOutcome::NoInstructions, instructions.string());
    // An empty key fails outright, so a missing key.ini or key never matches.
    const std::string key = asciiLower(readIniString(updateDir / kHandOverKeyFile, kHandOverSection, "key"));
    if (key.empty() || key != md5Hex(content))
        return failed(InstallOutcome::KeyMismatch);

    const std::string url = readIniString(instructions, kHandOverSection, "url");
    const std::string catalog = readIniString(instructions, kHandOverSection, "catalog");
    const std::string filename = readIniString(instructions, kHandOverSection, "filename");
    // Lowered before isHexDigest, which accepts only lower-case digits.
    const std::string digest = asciiLower(readIniString(instructions, kHandOverSection, "sha256"));
    if (url.empty() || catalog.empty() || !isPlainFileName(filename) || !isHexDigest(digest))
        return failed(InstallOutcome::BadInstructions);

    // The program and the options it ran with, for its start after the update (or after an
    // update that changed nothing).
    InstallResult result;
    result.program = fs::path(catalog) / filename;
    // Each option present becomes a flag followed by its value, in this order; home "/opt/k" gives
    // "--home", "/opt/k". Empty values are skipped.
    for (const std::string_view key : {"home", "platform-url", "update-url"}) {
        const std::string value = readIniString(instructions, kHandOverSection, key);
        if (value.empty())
            continue;
        if (key == "home")
            result.programFolder = value;
        result.arguments.push_back("--" + std::string(key));
        result.arguments.push_back(value);
    }

    std::error_code error;
    // The status is kept because its permissions are reused for the new file below.
    const fs::file_status status = fs::status(result.program, error);
    if (error || status.type() != fs::file_type::regular)
        return ended(result, InstallOutcome::TargetMissing, result.program.string());

    const fs::path download = updateDir / kDownloadFile;
    std::string downloadError;
    const bool downloaded = options.download ? options.download(url, download, downloadError)
                                             : httpDownload(url, download, options.http, downloadError);
    std::string bytes;
    const bool read = downloaded && readWholeFile(download, bytes) == FileReadResult::Read;
    // Removed whether or not it arrived, after its bytes are in memory, so no download is left in
    // updateDir.
    fs::remove(download, error);
    if (!read)
        return ended(result, InstallOutcome::DownloadFailed, downloadError);
    // Checked before any write, so a mismatching download leaves the old program untouched.
    if (sha256Hex(bytes) != digest)
        return ended(result, InstallOutcome::DigestMismatch);

    // The old program's permissions, so it stays executable for whoever could run it.
    const fs::perms permissions = status.permissions() | fs::perms::owner_exec;
    if (!writeFileAtomically(result.program, bytes, permissions))
        return ended(result, InstallOutcome::ReplaceFailed, result.program.string());
    return ended(result, InstallOutcome::Installed);
}

} // namespace korvane

#pragma once

// The updater's work (tools/updater): it follows the instructions the update
// check left in the folder "update" (temp.ini, key.ini), downloads the new
// program, checks it against the digest the update page published and only
// then puts it in place of the old one, in one rename, so the old program is
// either untouched or wholly replaced. The download is bounded in size and in
// time; one that is cut short or too big changes nothing.

#include "common/http_client.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

enum class InstallOutcome {
    Installed,        // the new program is in place
    NoInstructions,   // temp.ini cannot be read
    KeyMismatch,      // key.ini's key is not the MD5 of temp.ini
    BadInstructions,  // a key is missing or malformed (address, folder, file name, digest)
    TargetMissing,    // the program to replace is not there
    DownloadFailed,   // the download did not arrive whole
    DigestMismatch,   // the download's SHA-256 differs from the published one; it was deleted
    ReplaceFailed,    // the new program could not be put in place; the old one is unchanged
};

struct InstallResult {
    InstallOutcome outcome = InstallOutcome::NoInstructions;
    std::string detail;             // what went wrong, for the message (may be empty)
    std::filesystem::path program;  // the program to replace (catalog + filename), once known
    // How to start it again, once the instructions are read: the program folder it ran on and
    // the options it ran with ("--home", folder, "--platform-url", address, "--update-url",
    // address; each only when the instructions name it).
    std::filesystem::path programFolder{};
    std::vector<std::string> arguments{};
};

// Downloads url into file; false with error set when it did not arrive whole.
using Downloader = std::function<bool(std::string_view url, const std::filesystem::path& file, std::string& error)>;

// The most a download may bring, and the longest it may take (also a slow line brings a
// program of a few megabytes in minutes; a transfer that stalls for a minute ends earlier).
inline constexpr std::size_t kMaxUpdateDownloadBytes = 200 * 1024 * 1024;
inline constexpr std::chrono::minutes kUpdateDownloadTimeLimit{30};

struct InstallOptions {
    InstallOptions()
    {
        http.timeout = kUpdateDownloadTimeLimit;
        http.maxBytes = kMaxUpdateDownloadBytes;
    }

    HttpOptions http;
    Downloader download;  // empty: httpDownload with http
};

// The updater starts the program again after this outcome: the new one once installed, and the
// unchanged old one after a download, digest or replace failure (it handed over and ended, so
// without this no copy would run). Not after the other failures: their instructions are not to
// be trusted or name no program that is there.
bool startsProgramAgain(InstallOutcome outcome);

// Installs the update described in updateDir. The download goes to
// updateDir/temp.exe and is removed afterwards, whatever the outcome.
InstallResult installUpdate(const std::filesystem::path& updateDir, const InstallOptions& options = {});

} // namespace korvane

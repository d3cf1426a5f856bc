#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace korvane {

inline constexpr std::string_view kDefaultPlatformUrl = "https://mms.pinduoduo.com";

// The program's own settings beyond the per-account ones, for tests and installed packages.
// Each comes from its option, else its environment variable, else its default.
struct ProgramOptions {
    std::string platformUrl{kDefaultPlatformUrl};  // --platform-url, KORVANE_PLATFORM_URL
    std::string updateUrl;                         // --update-url, KORVANE_UPDATE_URL
    std::filesystem::path home;                    // --home, KORVANE_HOME; default: defaultHome()
    bool showHelp = false;                         // --help
    bool showVersion = false;                      // --version
    std::string error;                             // not empty: the command line was refused
};

// Looks an environment variable up; nothing when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const std::string&)>;
std::optional<std::string> systemEnvironment(const std::string& name);

// Where the program folder is when neither --home nor KORVANE_HOME names one: the executable's
// folder when the user may write there (a build, an unpacked copy), else the user's application
// data folder. An installed package (its executable lives in a system folder, marked by the file
// kInstalledMarker beside it) always keeps its data in the user's folder, also for root, who
// could write the system folder.
inline constexpr const char* kInstalledMarker = "korvane.installed";
struct HomeCandidates {
    std::filesystem::path executableDir;
    bool executableDirWritable = true;
    std::filesystem::path userDataDir;  // empty when the system names none
    bool installedPackage = false;      // kInstalledMarker stands beside the executable
};
std::filesystem::path defaultHome(const HomeCandidates& candidates);

// An installed package: kInstalledMarker stands beside the executable, or its folder cannot be
// written. The package manager updates it, not the program itself.
bool isInstalledPackage(const std::filesystem::path& executableDir);

// args are the command-line arguments without the program name. Options are written
// "--name value" or "--name=value". A platform address must start with http:// or https://;
// a trailing "/" is dropped, since the program appends paths to it.
ProgramOptions parseProgramOptions(const std::vector<std::string>& args, const EnvironmentLookup& environment,
                                   const HomeCandidates& homeCandidates);

// Creates the program folder (with its parents) when it is missing. No error when the folder is
// there afterwards, else what went wrong (not_a_directory for a file in its place).
std::error_code ensureProgramFolder(const std::filesystem::path& home);

std::string programUsage();
std::string programVersion();

} // namespace korvane

#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

inline constexpr std::string_view kDefaultPlatformUrl = "https://mms.pinduoduo.com";

// The program's own settings beyond the per-account ones, for tests and installed packages.
// Each comes from its option, else its environment variable, else its default.
struct ProgramOptions {
    std::string platformUrl{kDefaultPlatformUrl};  // --platform-url, KORVANE_PLATFORM_URL
    std::string updateUrl;                         // --update-url, KORVANE_UPDATE_URL
    std::filesystem::path home;                    // --home, KORVANE_HOME; default: the executable's folder
    bool showHelp = false;                         // --help
    bool showVersion = false;                      // --version
    std::string error;                             // not empty: the command line was refused
};

// Looks an environment variable up; nothing when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const std::string&)>;
std::optional<std::string> systemEnvironment(const std::string& name);

// args are the command-line arguments without the program name. Options are written
// "--name value" or "--name=value". A platform address must start with http:// or https://;
// a trailing "/" is dropped, since the program appends paths to it.
ProgramOptions parseProgramOptions(const std::vector<std::string>& args, const EnvironmentLookup& environment,
                                   const std::filesystem::path& executableDir);

std::string programUsage();
std::string programVersion();

} // namespace korvane

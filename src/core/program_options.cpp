/*
 * The program's settings come from the command line first, then the environment, then their
 * defaults. Options are scanned into one slot per setting, and each slot still empty is filled
 * from its environment variable. An empty text from either source counts as unset. The platform
 * address is then trimmed and checked, and the home falls back to defaultHome over the candidates
 * the caller gathered.
 */
#include "core/program_options.h"

#include "common/file_io.h"

#include <array>
#include <cstdlib>

#ifndef KORVANE_VERSION
#define KORVANE_VERSION "0"
#endif

namespace korvane {

namespace {

// The three settings: their option and environment variable, in this order.
enum Setting { PlatformUrl, UpdateUrl, Home, SettingCount };
// Both arrays are indexed by Setting, so they must keep the enum's order.
constexpr std::array<std::string_view, SettingCount> kOptionNames = {"--platform-url", "--update-url", "--home"};
constexpr std::array<std::string_view, SettingCount> kVariables = {"KORVANE_PLATFORM_URL", "KORVANE_UPDATE_URL",
                                                                   "KORVANE_HOME"};

std::string normalizedPlatformUrl(std::string url, std::string& error)
{
    while (!url.empty() && url.back() == '/')
        url.pop_back();
    const size_t scheme = url.find("://");
    const bool web = url.starts_with("http://") || url.starts_with("https://");
    if (!web || scheme + 3 >= url.size())
        error = "the platform address must start with http:// or https:// and name a host: " + url;
    return url;
}

} // namespace

std::optional<std::string> systemEnvironment(const std::string& name)
{
    const char* value = std::getenv(name.c_str());
    if (!value)
        return std::nullopt;
    return std::string(value);
}

std::filesystem::path defaultHome(const HomeCandidates& candidates)
{
    // The user's data folder is used only when the system names one. Otherwise the executable's
    // folder is returned, even when it cannot be written.
    if ((!candidates.executableDirWritable || candidates.installedPackage) && !candidates.userDataDir.empty())
        return candidates.userDataDir;
    return candidates.executableDir;
}

bool isInstalledPackage(const std::filesystem::path& executableDir)
{
    std::error_code error;
    // A failed existence check counts as no marker, which leaves the answer to canCreateFilesIn.
    return std::filesystem::exists(executableDir / kInstalledMarker, error) || !canCreateFilesIn(executableDir);
}

ProgramOptions parseProgramOptions(const std::vector<std::string>& args, const EnvironmentLookup& environment,
                                   const HomeCandidates& homeCandidates)
{
    ProgramOptions options;
    std::array<std::optional<std::string>, SettingCount> values;

    // Help and version are only recorded, so the options after them are still checked. The first
    // error ends the scan.
    for (size_t i = 0; i < args.size() && options.error.empty(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            options.showHelp = true;
            continue;
        }
        if (arg == "--version") {
            options.showVersion = true;
            continue;
        }
        bool known = false;
        for (size_t k = 0; k < SettingCount && !known; ++k) {
            const std::string_view name = kOptionNames[k];
            if (arg == name) {
                known = true;
                // The next argument is taken whatever it is: "--home --help" sets the home to
                // "--help".
                if (i + 1 < args.size())
                    values[k] = args[++i];
                else
                    options.error = "missing value after " + arg;
            } else if (arg.size() > name.size() && arg.starts_with(name) && arg[name.size()] == '=') {
                // The '=' test keeps an option that only shares the prefix, such as "--homes",
                // from matching. "--home=" gives an empty value, which is dropped below as unset.
                known = true;
                values[k] = arg.substr(name.size() + 1);
            }
        }
        if (!known)
            options.error = "unknown option: " + arg;
    }
    // A refused command line applies nothing: home stays empty and no environment variable is
    // read.
    if (!options.error.empty())
        return options;

    for (size_t k = 0; k < SettingCount; ++k) {
        if (!values[k] && environment)
            values[k] = environment(std::string(kVariables[k]));
        if (values[k] && values[k]->empty())
            values[k].reset();
    }
    if (values[PlatformUrl])
        options.platformUrl = *values[PlatformUrl];
    // This also runs when no address was given, so the default goes through the same trimming and
    // check.
    options.platformUrl = normalizedPlatformUrl(options.platformUrl, options.error);
    if (values[UpdateUrl])
        options.updateUrl = *values[UpdateUrl];
    options.home = values[Home] ? std::filesystem::path(*values[Home]) : defaultHome(homeCandidates);
    return options;
}

std::error_code ensureProgramFolder(const std::filesystem::path& home)
{
    std::error_code error;
    std::filesystem::create_directories(home, error);
    // Even without a creation error, the path is checked to be a folder. If that check itself
    // fails, its error is returned as it is.
    if (!error && !std::filesystem::is_directory(home, error) && !error)
        error = std::make_error_code(std::errc::not_a_directory);
    return error;
}

std::string programUsage()
{
    return "Usage: korvane [options]\n"
           "\n"
           "  --platform-url URL  the platform's base address (env KORVANE_PLATFORM_URL,\n"
           "                      default https://mms.pinduoduo.com)\n"
           "  --update-url URL    the update page's address (env KORVANE_UPDATE_URL)\n"
           "  --home DIR          the program folder for data, downloads and profiles\n"
           "                      (env KORVANE_HOME, default the executable's folder when\n"
           "                      it is writable, else the user's data folder)\n"
           "  --help              show this text\n"
           "  --version           show the version\n";
}

std::string programVersion()
{
    return std::string("korvane ") + KORVANE_VERSION;
}

} // namespace korvane

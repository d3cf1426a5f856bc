#pragma once

// The work done once at start, before the browser window opens: the program's
// version, the update check started on its own thread, the browser profiles of
// earlier runs removed, and the support files written beside the program when
// they are missing. A file or folder of a data file's name counts as present
// and is never overwritten; the companion program's copy is replaced when it
// is not the companion beside the executable (deployProgramCopy).
//
// Of the support files, the browser bridge, its installer and the two OpenSSL
// libraries of the Windows program are not written: the browser engine here is
// QtWebEngine and libcurl brings its own TLS library.

#include "core/support_files.h"

#include <filesystem>
#include <functional>
#include <string_view>

namespace korvane {

class AppState;

// The program's version text, fixed at build time from the project version
// with four parts ("1.0.0.0").
std::string_view programFileVersion();

// The user manual: written as this name in the program folder, read from the
// built-in resources.
std::filesystem::path userManualFileName();
inline constexpr std::string_view kUserManualResource = ":/manual/user_manual.pdf";

// The browser engine's profile folder of earlier runs, compared without regard
// to letter case.
inline constexpr std::string_view kBrowserProfileFolder = "user data";

class StartupDeployment final
{
public:
    StartupDeployment(AppState& state, const BuiltinFileSource& builtins, ProgramFiles programFiles);

    // runStartup, in this order: the version into fileVersionInfo, the update
    // check started (startUpdateCheck must not wait for it), the old browser
    // profiles removed, the data files and the manual, the companion program,
    // the sound. The profiles go only when ownsProgramFolder says that no
    // other running copy can hold one of them.
    void runStartup(const std::function<void()>& startUpdateCheck, bool ownsProgramFolder = true);

    void removeOldBrowserProfiles() const;
    void deployDataFiles() const;
    void deployCompanionProgram() const;
    void deploySoundFiles() const;

private:
    void deployFilesBelow(std::string_view folder) const;
    void deployBuiltin(std::string_view resourcePath, const std::filesystem::path& target) const;

    AppState& m_state;
    const BuiltinFileSource& m_builtins;
    const ProgramFiles m_programFiles;
};

} // namespace korvane

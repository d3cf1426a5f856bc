/*
 * Runs the start-up steps in a fixed order against the program folder held in AppState. The
 * version is published before an update check is started, so that check can read it. Stale browser
 * profiles are removed next, then the built-in data files, the manual, the companion program and
 * the sound files are written. Data files go through deployBuiltin, which skips any name already
 * present, so a file the user changed stays. Filesystem errors are ignored, so one step that fails
 * still lets the later steps run.
 */
#include "core/startup_deployment.h"

#include "common/text.h"
#include "core/app_state.h"
#include "core/builtin_resources.h"

#include <system_error>
#include <vector>

#ifndef KORVANE_FILE_VERSION
#define KORVANE_FILE_VERSION "0.0.0.0"
#endif

namespace korvane {

namespace fs = std::filesystem;

std::string_view programFileVersion()
{
    return KORVANE_FILE_VERSION;
}

fs::path userManualFileName()
{
    return fs::path(u8"用户使用手册.pdf");
}

StartupDeployment::StartupDeployment(AppState& state, const BuiltinFileSource& builtins, ProgramFiles programFiles)
    : m_state(state), m_builtins(builtins), m_programFiles(std::move(programFiles))
{
}

void StartupDeployment::runStartup(const std::function<void()>& startUpdateCheck, bool ownsProgramFolder)
{
    // This must come before startUpdateCheck, since the check compares the offered version against
    // this one.
    m_state.fileVersionInfo.set(FileVersionInfo{std::string(programFileVersion())});
    if (startUpdateCheck)
        startUpdateCheck();
    if (ownsProgramFolder)
        removeOldBrowserProfiles();
    deployDataFiles();
    deployCompanionProgram();
    deploySoundFiles();
}

void StartupDeployment::removeOldBrowserProfiles() const
{
    // The engine makes "User Data"; a Windows file system finds it under any
    // letter case, so every spelling counts here too.
    std::error_code error;
    // Matches are collected first and removed after the walk, because removing entries during
    // iteration leaves it unspecified whether the iterator still sees them.
    std::vector<fs::path> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(m_state.programDir.get(), error)) {
        // "User Data" and "USER DATA" both lower-case to the name checked here; is_directory keeps
        // a plain file of that name.
        if (asciiLower(entry.path().filename().string()) == kBrowserProfileFolder
            && entry.is_directory(error))
            found.push_back(entry.path());
    }
    for (const fs::path& folder : found)
        fs::remove_all(folder, error);
}

void StartupDeployment::deployDataFiles() const
{
    const fs::path programDir = m_state.programDir.get();
    std::error_code ignored;
    // "data" comes before "data/js" and "data/images", since create_directory makes only one
    // level. A folder that already exists only sets the ignored error.
    for (const char* folder : {"data", "data/js", "data/images"})
        fs::create_directory(programDir / folder, ignored);
    deployFilesBelow("data/");
    deployBuiltin(kUserManualResource, programDir / userManualFileName());
}

void StartupDeployment::deployCompanionProgram() const
{
    const fs::path target = companionProgramPath(m_state.programDir.get());
    deployProgramCopy(m_programFiles.executableDir / target.filename(), target);
}

void StartupDeployment::deploySoundFiles() const
{
    std::error_code ignored;
    fs::create_directory(m_state.programDir.get() / "sound", ignored);
    deployFilesBelow("sound/");
}

void StartupDeployment::deployFilesBelow(std::string_view folder) const
{
    const fs::path programDir = m_state.programDir.get();
    for (std::string_view file : builtinSupportFiles()) {
        if (file.starts_with(folder))
            deployBuiltin(supportFileResourcePath(file), programDir / file);
    }
}

void StartupDeployment::deployBuiltin(std::string_view resourcePath, const fs::path& target) const
{
    // Checking first avoids reading the resource when the target exists; writeWhenMissing checks
    // again just before writing.
    if (isPresent(target))
        return;
    // A resource that cannot be found writes nothing.
    if (const std::optional<std::string> bytes = m_builtins.read(resourcePath))
        writeWhenMissing(target, *bytes);
}

} // namespace korvane

#pragma once

// What may keep the program from starting, or must be said before it starts, with the texts the
// user reads. The texts are UTF-8: they go to standard error and into a message box before any
// account exists.

#include "core/program_options.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace korvane {

// Exit codes of the program entry.
inline constexpr int kExitProgramFolderUnusable = 1;  // the program folder cannot be made
inline constexpr int kExitBadOptions = 2;             // the command line was refused
inline constexpr int kExitRootWithSandbox = 3;        // root, with Chromium's sandbox on
inline constexpr int kExitAlreadyRunning = 4;         // a copy runs on the same program folder

// Chromium's sandbox is switched off for this run: QTWEBENGINE_CHROMIUM_FLAGS holds the switch
// --no-sandbox, or QTWEBENGINE_DISABLE_SANDBOX is set (Qt WebEngine takes it whatever its value).
// As root, Chromium refuses to start otherwise.
bool chromiumSandboxSwitchedOff(const EnvironmentLookup& environment);

// Started as root with the sandbox on: why the program cannot start and how to run it.
std::string rootWithSandboxMessage();
// A copy already runs on the same program folder: "Korvane 已在运行".
std::string alreadyRunningMessage();
// The program folder cannot be written: nothing the user sets up can be kept.
std::string programFolderNotWritableMessage(const std::filesystem::path& home);
// The program folder cannot be made or is no folder (error as ensureProgramFolder gives it): the
// program cannot start; the folder, why, and what the user can do.
std::string programFolderUnusableMessage(const std::filesystem::path& home, std::error_code error);

} // namespace korvane

#pragma once

// The files the program keeps beside itself: whether one is present, writing
// built-in files, and the two programs built beside the korvane executable (the
// companion and the updater), which start-up copies into the program folder.
// Data files are written only when missing; the two program copies follow the
// programs beside the executable.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// Reads the bytes of a built-in file. The program reads its Qt resources; tests
// hand in their own bytes.
class BuiltinFileSource
{
public:
    virtual ~BuiltinFileSource() = default;
    // The whole file at resourcePath (":/data/test.html", ...); nothing when
    // there is no such file.
    virtual std::optional<std::string> read(std::string_view resourcePath) const = 0;
};

// Where the running program lives.
struct ProgramFiles {
    // The folder of the korvane executable; the companion and the updater are
    // built and installed beside it.
    std::filesystem::path executableDir;
    // The executable's file name (name and extension, no folder).
    std::string programFileName;
};

// The companion program, "super" ("super.exe" on Windows), in the program folder.
inline constexpr std::string_view kCompanionProgram = "super";
// The updater, "korvane-updater", in the folder "update" of the program folder.
inline constexpr std::string_view kUpdaterProgram = "korvane-updater";
inline constexpr std::string_view kUpdateFolder = "update";

// base, with ".exe" on Windows.
std::string executableFileName(std::string_view base);
std::filesystem::path companionProgramPath(const std::filesystem::path& programDir);
std::filesystem::path updaterProgramPath(const std::filesystem::path& programDir);

// Something of that name exists: a file, a folder or anything else. An entry
// that cannot be examined counts as present, so nothing is written over it.
bool isPresent(const std::filesystem::path& path);

// Writes bytes as the whole content of path when nothing of that name exists.
// True when it wrote the file.
bool writeWhenMissing(const std::filesystem::path& path, std::string_view bytes);

// Copies the program at source to target when nothing of that name exists
// there, or when the file there differs from it (in size or content:
// the copy an earlier version left, so that after an upgrade the user does
// not keep running the old one). A folder or another entry of that name is
// left alone. The copy is its user's alone to read, write and run (0700),
// and is renamed into place only once it is whole. True when it wrote it.
bool deployProgramCopy(const std::filesystem::path& source, const std::filesystem::path& target);

} // namespace korvane

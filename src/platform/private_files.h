#pragma once

// The program's files are its user's alone. What Korvane keeps in the program folder (settings,
// rule databases, logs, the browser profile with its cookies, downloads, support files) is
// business data of the merchant's shop, and a machine may have other users.

#include <filesystem>
#include <optional>

namespace korvane {

// From now on this process, and every process it starts (the engine's, the companion, the
// updater), makes new folders with mode 0700 and new files with 0600 (0700 for programs):
// neither group nor others get any access. Called first thing in the program entry.
void restrictNewFilesToUser();

// The permissions the user's own umask (the one restrictNewFilesToUser() replaced) gives a new
// file; nothing when restrictNewFilesToUser() has not run, since new files get them anyway then.
std::optional<std::filesystem::perms> userFilePermissions();

// The permissions for a file the user chose to write (an export): outside the program folder
// those of userFilePermissions(), as the user's other programs would give it, so that a copy
// meant for a colleague can be read; nothing inside the program folder, which stays private.
std::optional<std::filesystem::perms> chosenFilePermissions(const std::filesystem::path& file,
                                                            const std::filesystem::path& programDir);

// Takes all access of group and others away from the folder itself: whatever lies inside it,
// also files of an earlier version made with wider modes, is out of other users' reach. Nothing
// inside is changed. False when the folder's mode could not be read or changed.
bool restrictFolderToUser(const std::filesystem::path& folder);

} // namespace korvane

#pragma once

// The program's files are its user's alone. What Korvane keeps in the program folder (settings,
// rule databases, logs, the browser profile with its cookies, downloads, support files) is
// business data of the merchant's shop, and a machine may have other users.

#include <filesystem>

namespace korvane {

// From now on this process, and every process it starts (the engine's, the companion, the
// updater), makes new folders with mode 0700 and new files with 0600 (0700 for programs):
// neither group nor others get any access. Called first thing in the program entry.
void restrictNewFilesToUser();

// Takes all access of group and others away from the folder itself: whatever lies inside it,
// also files of an earlier version made with wider modes, is out of other users' reach. Nothing
// inside is changed. False when the folder's mode could not be read or changed.
bool restrictFolderToUser(const std::filesystem::path& folder);

} // namespace korvane

#pragma once

// Whole-file reads and writes that never leave a cut file behind.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

enum class FileReadResult { Read, Missing, Failed };

// Reads a regular file whole into content. Missing when nothing of that name
// exists; Failed for a folder or another kind of entry, or a read error.
FileReadResult readWholeFile(const std::filesystem::path& file, std::string& content);

// Writes content to a new file beside `file` (flushed and synced), gives it
// permissions when they are given, and renames it over `file`. A program that
// dies half way leaves the old file or none, never a cut one. False when
// nothing was written; the temporary file is removed then.
bool writeFileAtomically(const std::filesystem::path& file, std::string_view content,
                         std::optional<std::filesystem::perms> permissions = std::nullopt);

// Makes an empty file when nothing of that name exists; false when something does
// (or on failure), so an existing file is never opened.
bool createFileExclusively(const std::filesystem::path& file);

// Whether a new file can be made in folder (a file is made and removed again):
// false for a missing folder, one on a read-only file system or one the user
// may not write.
bool canCreateFilesIn(const std::filesystem::path& folder);

// A name beside `file`, unique to this process and call.
std::filesystem::path siblingTempPath(const std::filesystem::path& file);

} // namespace korvane

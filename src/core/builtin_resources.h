#pragma once

// Where the program's built-in files live in its Qt resources. The files are
// made while building (resources/): the emoji pictures, the pages of the
// match-type help and the support files that start-up writes beside the
// program.

#include "autoreply/emoji_codes.h"

#include <span>
#include <string>
#include <string_view>

namespace korvane {

inline constexpr int kMatchHelpPageCount = 3;

// Emoji picture n shows emoji code n: ":/emoji/emoji_01.png" for number 1,
// ...; "" for a number outside 1..kEmojiCount.
std::string emojiPicturePath(int number);

// ":/help/match_help_1.png" for page 1, ...; "" for a page outside 1..3.
std::string matchHelpPagePath(int page);

// Our own support files that start-up writes beside the program when they are
// missing, in the order it writes them, as '/'-separated paths below the
// program folder ("data/test.html", ..., "sound/Logon.wav"). Each one is in
// the resources at ":/" followed by the same path.
std::span<const std::string_view> builtinSupportFiles();

// ":/" followed by the path of a support file.
std::string supportFileResourcePath(std::string_view relativePath);

} // namespace korvane

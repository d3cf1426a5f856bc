/*
 * Turns emoji numbers, help page numbers and support-file paths into their Qt resource paths. A
 * number outside its range gives the empty text.
 */
#include "core/builtin_resources.h"

#include <array>
#include <cstdio>

namespace korvane {

namespace {

constexpr std::array<std::string_view, 8> kSupportFiles{
    "data/test.html",     "data/error.html",     "data/js/jquery.min.js", "data/images/head.png",
    "data/images/left.png", "data/images/right.png", "data/images/error.png", "sound/Logon.wav",
};

} // namespace

std::string emojiPicturePath(int number)
{
    if (number < 1 || number > kEmojiCount)
        return {};
    char name[32];
    // %02d pads to two digits: number 7 gives ":/emoji/emoji_07.png".
    std::snprintf(name, sizeof name, ":/emoji/emoji_%02d.png", number);
    return name;
}

std::string matchHelpPagePath(int page)
{
    if (page < 1 || page > kMatchHelpPageCount)
        return {};
    // Page numbers are not padded: page 2 gives ":/help/match_help_2.png".
    return ":/help/match_help_" + std::to_string(page) + ".png";
}

std::span<const std::string_view> builtinSupportFiles()
{
    return kSupportFiles;
}

std::string supportFileResourcePath(std::string_view relativePath)
{
    // The relative path is used as given, so "sound/Logon.wav" becomes ":/sound/Logon.wav".
    return ":/" + std::string(relativePath);
}

} // namespace korvane

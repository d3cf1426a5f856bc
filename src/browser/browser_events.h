#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// The decisions of the browser event handler, free of Qt: where a pop-up goes, which scripts a
// loaded page gets, what a page alert means, where a download and the error page are written.

// Where a pop-up's address is loaded: nowhere while fewer than two views exist, else in view 1
// (the chat view) when it holds the platform's host immediately followed by the chat page's
// path (case-sensitive), else in view 2 (the back office).
enum class PopupRoute { Nowhere, ChatView, BackOfficeView };
PopupRoute routePopup(std::string_view target, std::string_view platformUrl, int browserCount);

// A chat page: the address holds "chat-merchant/index.html" or "chat-windows/index.html"
// (case-sensitive).
bool isChatPageAddress(std::string_view address);

// The scripts (GBK) run at a load end, in order: the overlay removal, then the keyboard watch,
// for every chat page that loaded successfully; none otherwise.
std::vector<std::string> loadEndScripts(std::string_view address, bool succeeded);

// The page's keyboard alerts carry this marker.
inline constexpr std::string_view kAlertMarker = "/korvane/";

// A page alert (GBK text). Without the marker it is the page's own: returns false and the
// alert is shown as usual. With it, it is consumed (true, never shown): the text after the
// last marker sets keyboardIdle on "键盘无操作", and on "键盘有操作" clears it and counts the key
// press in keyPresses.
bool handleKeyboardAlert(std::string_view text, std::atomic<bool>& keyboardIdle,
                         std::atomic<std::uint64_t>& keyPresses);

// programDir/"Download".
std::filesystem::path downloadFolder(const std::filesystem::path& programDir);

// The suggested name of a download (UTF-8) reduced to a plain file name that stays inside the
// download folder: the part after the last '/' or '\', control characters dropped; a name that
// is then empty, "." or ".." becomes "download".
std::string safeDownloadName(std::string_view suggested);

// programDir/"data"/"error.html".
std::filesystem::path errorPagePath(const std::filesystem::path& programDir);

// Writes the built-in error page (its bytes as built in) when nothing of that name exists; an
// existing file is never overwritten. True when the page exists afterwards.
bool ensureErrorPage(const std::filesystem::path& programDir, std::string_view page);

} // namespace korvane

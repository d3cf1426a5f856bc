#pragma once

#include "common/web_origin.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// The decisions of the browser event handler, free of Qt: where a pop-up goes, which scripts a
// loaded page gets, what a page alert means, where a download and the error page are written.

// Where a pop-up goes. An address of the platform's origin is loaded in one of the views:
// nowhere while fewer than two views exist, else in view 1 (the chat view) when it holds the
// platform's host immediately followed by the chat page's path (case-sensitive), else in view 2
// (the back office). Any other http or https address opens in the user's default browser, away
// from the platform's session; other schemes (file:, data:, javascript:, ...) go nowhere.
enum class PopupRoute { Nowhere, ChatView, BackOfficeView, DefaultBrowser };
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

// The alert carries the marker.
bool isMarkedAlert(std::string_view text);

// Whether a marked alert is the keyboard watch's report: only the chat view's page of the
// platform's origin, in its own frame (frameOrigin, the origin of the frame that raised the
// alert), runs the keyboard watch. Alerts of the back office, of a page elsewhere or of a
// frame of another origin inside the chat page are consumed but change nothing.
bool isKeyboardWatchReport(bool fromChatView, std::string_view pageAddress, std::string_view frameOrigin,
                           const WebOrigin& platform);

// programDir/"Download".
std::filesystem::path downloadFolder(const std::filesystem::path& programDir);

// The suggested name of a download (UTF-8) reduced to a plain file name that stays inside the
// download folder: the part after the last '/' or '\', control characters dropped; a name that
// is then empty, "." or ".." becomes "download".
std::string safeDownloadName(std::string_view suggested);

// The file a download is saved to: folder/name when nothing of that name is there, else the
// first free numbered form, "报表 (1).csv", "报表 (2).csv", ... (the number before the last
// extension). An existing file is never replaced or deleted. The name is taken at once by
// creating an empty file exclusively, so two downloads of one name never choose the same file;
// the download then writes into it. Nothing when no name could be taken (no folder, no room).
std::optional<std::filesystem::path> reserveDownloadFile(const std::filesystem::path& folder, std::string_view name);

// programDir/"data"/"error.html".
std::filesystem::path errorPagePath(const std::filesystem::path& programDir);

// Writes the built-in error page (its bytes as built in) when nothing of that name exists; an
// existing file is never overwritten. True when the page exists afterwards.
bool ensureErrorPage(const std::filesystem::path& programDir, std::string_view page);

} // namespace korvane

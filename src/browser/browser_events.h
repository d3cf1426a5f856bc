#pragma once

#include "common/web_origin.h"
#include "core/app_state.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// A point on the screen, in pixels.
struct ScreenPoint {
    int x = 0;
    int y = 0;
};

// A download a page started. It is cancelled unless accepted while it is being reported.
class DownloadOffer
{
public:
    virtual ~DownloadOffer() = default;
    // The file name the page or the server suggests (UTF-8), as it came: not yet a safe name.
    virtual std::string suggestedFileName() const = 0;
    // Saves the download to file. finished is called once on the user-interface thread when it
    // ends: true when it completed, false when it failed or was cancelled.
    virtual void accept(const std::filesystem::path& file, std::function<void(bool completed)> finished) = 0;
    virtual void cancel() = 0;
};

// What the views report, on the user-interface thread (the BrowserEventHandler entries).
// Addresses and texts are GBK; an address is as the engine gives it, fully percent-encoded.
class BrowserEvents
{
public:
    virtual ~BrowserEvents() = default;
    virtual void onAfterCreated(BrowserHandle browser) = 0;
    // A page asked for a new window; none is ever made. personStarted: a person's click or key
    // in that view started it (personStartedIt), not a script on its own nor the program's own
    // input.
    virtual void onBeforePopup(BrowserHandle browser, const std::string& target, bool personStarted) = 0;
    virtual void onLoadingStateChange(BrowserHandle browser, bool canGoBack, bool canGoForward) = 0;
    // The main frame finished loading; succeeded is false for an HTTP error status.
    virtual void onLoadEnd(BrowserHandle browser, const std::string& address, bool succeeded) = 0;
    // The main frame could not load the address (no answer, refused, unknown host, ...).
    virtual void onLoadError(BrowserHandle browser, const std::string& failedAddress) = 0;
    // The page's context menu was asked for at that screen position; the page shows none.
    virtual void onBeforeContextMenu(BrowserHandle browser, ScreenPoint globalPosition) = 0;
    // A script alert from a frame of that origin: true consumes it (never shown), false lets it
    // be shown as usual.
    virtual bool onJsDialog(BrowserHandle browser, const std::string& frameOrigin, const std::string& message) = 0;
    // A download starts; it is cancelled unless the handler accepts it. personStarted: a
    // person's click or key in that view came just before (personStartedIt).
    virtual void onBeforeDownload(BrowserHandle browser, DownloadOffer& download, bool personStarted) = 0;
    // The program is about to press a key in the view itself (Enter after a reply).
    virtual void onOwnKeyPress(BrowserHandle browser) = 0;
};

// The decisions of the browser event handler, free of Qt: where a pop-up goes, which scripts a
// loaded page gets, what a page alert means, where a download and the error page are written.

// What a page does just after input counts as a person's doing only when the input was a
// person's: the window system's clicks and keys in that view. The program's own clicks and keys
// reach the page as real input too (the engine lets a page open pop-ups and outside programs
// for a few seconds after them), so they must never count. A view's input log keeps what came
// last: a person's input that the program's own followed counts no more.
inline constexpr std::chrono::seconds kPersonInputWindow{5};

class ViewInputLog
{
public:
    using Clock = std::chrono::steady_clock;
    void record(bool byPerson, Clock::time_point at);
    // The last input of the view was a person's, at most kPersonInputWindow before now.
    bool personStartedIt(Clock::time_point now) const;

private:
    std::optional<Clock::time_point> m_last;
    bool m_lastByPerson = false;
};

// Where a pop-up goes. An address of the platform's origin is loaded in one of the views:
// nowhere while fewer than two views exist, else in view 1 (the chat view) when it holds the
// platform's host immediately followed by the chat page's path (case-sensitive), else in view 2
// (the back office). Any other http or https address opens in the user's default browser, away
// from the platform's session, but only when a person started the pop-up (personStarted: a
// click or a key of theirs); one a script opened by itself, or after the program's own input,
// goes nowhere, so no page can start the default browser. Other schemes (file:, data:,
// javascript:, ...) go nowhere.
enum class PopupRoute { Nowhere, ChatView, BackOfficeView, DefaultBrowser };
PopupRoute routePopup(std::string_view target, std::string_view platformUrl, int browserCount, bool personStarted);

// A chat page: the address holds "chat-merchant/index.html" or "chat-windows/index.html"
// (case-sensitive).
bool isChatPageAddress(std::string_view address);

// Whether a pop-up routed to the chat view loads there. One a person started always does; one
// a page opened by itself only while the chat view does not show the platform's chat page: it
// would only load the chat page again, and a page doing so over and over would hold up every
// reply.
bool chatViewTakesPopup(bool personStarted, std::string_view chatViewAddress, const WebOrigin& platform);

// The scripts (GBK) run at a load end, in order: the overlay removal, then the keyboard watch,
// for every chat page that loaded successfully; none otherwise.
std::vector<std::string> loadEndScripts(std::string_view address, bool succeeded);

// The page's keyboard alerts carry this marker.
inline constexpr std::string_view kAlertMarker = "/korvane/";

// How long after the merchant's last key the keyboard counts as idle: the keyboard watch's
// own delay. A page load cancels the watch's timer, so its report of an idle keyboard may never
// come; the event handler keeps a timer of its own from each of the merchant's keys, so that
// the gate opens this long after the last one whatever loaded in between.
inline constexpr std::chrono::milliseconds kKeyboardIdleDelay{1000};

// What a page alert was. NotMarked: the page's own alert, shown as usual. Every other kind
// is consumed and never shown: Idle ("键盘无操作"), MerchantKey ("键盘有操作" of the merchant's
// key), OwnKey ("键盘有操作" of a key the program pressed), Other (any other marked text).
enum class KeyboardReport { NotMarked, Idle, MerchantKey, OwnKey, Other };

// A page alert (GBK text). The text after the last marker sets keyboardIdle on "键盘无操作",
// and on "键盘有操作" clears it and counts the key press in keyPresses. ownKeysUnreported
// counts the keys the program pressed itself whose report has not come yet: a "键盘有操作"
// while it is above 0 is the program's key, takes one off and changes nothing else;
// "键盘无操作" comes only after the report of the last key, so it sets the count to 0. (The
// page's keydown listener cannot tell the program's Enter from a person's; a page load that
// ends the page's one-second timer would otherwise leave the gate shut by the program's own
// key for good.)
KeyboardReport handleKeyboardAlert(std::string_view text, std::atomic<bool>& keyboardIdle,
                                   std::atomic<std::uint64_t>& keyPresses, unsigned& ownKeysUnreported);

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

// The download folder opens on the desktop when a download the person started has completed,
// and then not again for kDownloadFolderPause: a page's own downloads, and a burst of them,
// open nothing.
inline constexpr std::chrono::seconds kDownloadFolderPause{5};

class DownloadFolderPace
{
public:
    using Clock = std::chrono::steady_clock;
    // Whether the folder opens now for a completed download; an opening is counted.
    bool opensFor(bool personStarted, Clock::time_point now);

private:
    std::optional<Clock::time_point> m_lastOpened;
};

// The longest name in bytes a download is saved under: the usual file systems (ext4, xfs,
// btrfs, tmpfs) hold 255, and the engine writes the file under its name with a suffix of its
// own (".crdownload" or the like) until it is complete.
inline constexpr size_t kMaxFileNameBytes = 240;

// The suggested name of a download (UTF-8) reduced to a plain file name that stays inside the
// download folder: the part after the last '/' or '\', control characters dropped; a name that
// is then empty, "." or ".." becomes "download".
std::string safeDownloadName(std::string_view suggested);

// The file a download is saved to: folder/name when nothing of that name is there, else the
// first free numbered form, "报表 (1).csv", "报表 (2).csv", ... (the number before the last
// extension). A name longer than kMaxFileNameBytes is shortened at the end of its stem, its
// extension and number kept and no UTF-8 character split (a name whose extension leaves no
// room is cut at its end). An existing file is never replaced or deleted. The name is taken at
// once by creating an empty file exclusively, so two downloads of one name never choose the same file;
// the download then writes into it. Nothing when no name could be taken (no folder, no room).
std::optional<std::filesystem::path> reserveDownloadFile(const std::filesystem::path& folder, std::string_view name);

// programDir/"data"/"error.html".
std::filesystem::path errorPagePath(const std::filesystem::path& programDir);

// Writes the built-in error page (its bytes as built in) when nothing of that name exists; an
// existing file is never overwritten. True when the page exists afterwards.
bool ensureErrorPage(const std::filesystem::path& programDir, std::string_view page);

} // namespace korvane

/*
 * Decides, without Qt, what the views' events lead to: where a pop-up goes, which scripts a loaded
 * chat page gets, what a marked page alert does to the keyboard gate, and where a download or the
 * error page is written. Two small objects keep per-view time state: ViewInputLog holds the last
 * input and whether a person made it, and DownloadFolderPace holds when the download folder last
 * opened. handleKeyboardAlert changes only counters the caller owns and passes in. A download name
 * goes through safeDownloadName and then reserveDownloadFile, which takes the name by creating the
 * file before anything writes to it.
 */
#include "browser/browser_events.h"

#include "browser/engine_start.h"
#include "common/embedded_resources.h"
#include "common/file_io.h"
#include "common/text.h"

#include <cstdio>
#include <system_error>

namespace korvane {

void ViewInputLog::record(bool byPerson, Clock::time_point at)
{
    // Only the latest input is kept, so the program's own input right after a person's makes
    // personStartedIt false at once.
    m_last = at;
    m_lastByPerson = byPerson;
}

bool ViewInputLog::personStartedIt(Clock::time_point now) const
{
    // All three must hold: some input seen, made by a person, and at most 5 s old; at exactly 5 s
    // it is still true because the test is <=.
    return m_last && m_lastByPerson && now - *m_last <= kPersonInputWindow;
}

PopupRoute routePopup(std::string_view target, std::string_view platformUrl, int browserCount, bool personStarted)
{
    const std::optional<WebOrigin> platform = webOriginOf(platformUrl);
    // A target off the platform's origin, or any target when the platform address gives no origin,
    // reaches the default browser only if a person started it and webOriginOf finds an origin in
    // the target.
    if (!platform || !hasOrigin(target, *platform))
        return personStarted && webOriginOf(target) ? PopupRoute::DefaultBrowser : PopupRoute::Nowhere;
    // Platform addresses need both views; with fewer than two the pop-up is dropped.
    if (browserCount < 2)
        return PopupRoute::Nowhere;
    const std::string chatPage = platformHost(platformUrl).append(kChatPagePath);
    return findText(target, chatPage) > 0 ? PopupRoute::ChatView : PopupRoute::BackOfficeView;
}

bool isChatPageAddress(std::string_view address)
{
    return findText(address, "chat-merchant/index.html") > 0
           || findText(address, "chat-windows/index.html") > 0;
}

bool chatViewTakesPopup(bool personStarted, std::string_view chatViewAddress, const WebOrigin& platform)
{
    // Example: a script-opened pop-up while the chat view shows the platform's chat page makes all
    // three terms false, so it does not load.
    return personStarted || !hasOrigin(chatViewAddress, platform) || !isChatPageAddress(chatViewAddress);
}

std::vector<std::string> loadEndScripts(std::string_view address, bool succeeded)
{
    // A load with an HTTP error status gets no scripts, even at a chat page address.
    if (!succeeded || !isChatPageAddress(address))
        return {};
    return {gbk(embeddedResource("scripts/overlay_removal.js")), gbk(embeddedResource("scripts/keyboard_watch.js"))};
}

KeyboardReport handleKeyboardAlert(std::string_view text, std::atomic<bool>& keyboardIdle,
                                   std::atomic<std::uint64_t>& keyPresses, unsigned& ownKeysUnreported)
{
    if (!isMarkedAlert(text))
        return KeyboardReport::NotMarked;
    // Static, so each GBK text is built once, on the first call.
    static const std::string idle = gbk("键盘无操作");
    static const std::string typing = gbk("键盘有操作");
    // The signal is compared whole below, so any extra text after the last marker makes the alert
    // Other.
    const std::string signal = textAfterLast(text, kAlertMarker);
    if (signal == idle) {
        keyboardIdle.store(true);
        // An idle report comes only after the last key's report, so no own key can still be
        // pending.
        ownKeysUnreported = 0;
        return KeyboardReport::Idle;
    }
    if (signal != typing)
        return KeyboardReport::Other;
    // Example: after the program presses Enter twice the count is 2; the next two typing reports
    // are OwnKey and the third is MerchantKey.
    if (ownKeysUnreported > 0) {
        --ownKeysUnreported;
        return KeyboardReport::OwnKey;
    }
    // Atomics, because these are read outside the user-interface thread.
    keyboardIdle.store(false);
    keyPresses.fetch_add(1);
    return KeyboardReport::MerchantKey;
}

bool isMarkedAlert(std::string_view text)
{
    return findText(text, kAlertMarker) >= 0;
}

bool isKeyboardWatchReport(bool fromChatView, std::string_view pageAddress, std::string_view frameOrigin,
                           const WebOrigin& platform)
{
    // A report counts only when all three hold; the frame test keeps an embedded frame of another
    // origin out.
    return fromChatView && hasOrigin(pageAddress, platform) && hasOrigin(frameOrigin, platform);
}

std::filesystem::path downloadFolder(const std::filesystem::path& programDir)
{
    return programDir / "Download";
}

bool DownloadFolderPace::opensFor(bool personStarted, Clock::time_point now)
{
    // A refusal records nothing, so the pause runs from the last opening: opened at 0 s, refused
    // at 3 s, opened again at 5 s, since the test is a strict <.
    if (!personStarted || (m_lastOpened && now - *m_lastOpened < kDownloadFolderPause))
        return false;
    m_lastOpened = now;
    return true;
}

std::string safeDownloadName(std::string_view suggested)
{
    // Both separators count, so "a/b\\c.txt" becomes "c.txt", and a name ending in a separator
    // leaves nothing and becomes "download".
    const size_t cut = suggested.find_last_of("/\\");
    std::string_view last = cut == std::string_view::npos ? suggested : suggested.substr(cut + 1);
    std::string name;
    for (char c : last) {
        // Bytes 0x80 and above are kept, so UTF-8 characters pass through whole.
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F)
            name.push_back(c);
    }
    // "." or ".." would name the folder itself or its parent.
    if (name.empty() || name == "." || name == "..")
        return "download";
    return name;
}

namespace {

// The first bytes of a UTF-8 text, at most limit of them, without splitting a character.
std::string_view utf8Prefix(std::string_view text, size_t limit)
{
    if (text.size() <= limit)
        return text;
    size_t end = limit;
    // Steps back over continuation bytes (10xxxxxx) until end sits on a character's first byte.
    // Example: limit 4 with a three-byte character in bytes 2 to 4 backs end down to 2.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

// stem + tail + extension within kMaxFileNameBytes: the stem gives way first; when the
// extension and tail leave it no room, the whole name is cut at its end instead.
std::string fittedFileName(std::string_view stem, const std::string& tail, std::string_view extension)
{
    if (stem.size() + tail.size() + extension.size() <= kMaxFileNameBytes)
        return std::string(stem).append(tail).append(extension);
    // Example: tail " (1)" and extension ".csv" keep 8 bytes, leaving the stem 232.
    const size_t kept = tail.size() + extension.size();
    if (kept < kMaxFileNameBytes) {
        const std::string_view shortStem = utf8Prefix(stem, kMaxFileNameBytes - kept);
        // An empty stem happens when the room is smaller than its first character; the name is
        // then cut as a whole below.
        if (!shortStem.empty())
            return std::string(shortStem).append(tail).append(extension);
    }
    // Here the extension itself may be cut, but the number is always kept.
    const std::string whole = std::string(stem).append(extension);
    return std::string(utf8Prefix(whole, kMaxFileNameBytes - tail.size())).append(tail);
}

} // namespace

std::optional<std::filesystem::path> reserveDownloadFile(const std::filesystem::path& folder, std::string_view name)
{
    constexpr int kMaxNumber = 9999;
    const size_t dot = name.rfind('.');
    // dot > 0 keeps a leading-dot name such as ".bashrc" all stem; "a.tar.gz" splits into "a.tar"
    // and ".gz", so the number goes before ".gz".
    const bool hasExtension = dot != std::string_view::npos && dot > 0;
    const std::string_view stem = hasExtension ? name.substr(0, dot) : name;
    const std::string_view extension = hasExtension ? name.substr(dot) : std::string_view();
    // Number 0 is the bare name; 1 to 9999 add " (n)"; after that nothing is returned.
    for (int number = 0; number <= kMaxNumber; ++number) {
        const std::string candidate =
            fittedFileName(stem, number > 0 ? " (" + std::to_string(number) + ")" : std::string(), extension);
        const std::filesystem::path file = folder / candidate;
        if (createFileExclusively(file))
            return file;
        std::error_code error;
        // Only a taken name goes on to the next number; a folder that cannot be written ends it.
        if (!std::filesystem::exists(std::filesystem::symlink_status(file, error)))
            return std::nullopt;
    }
    return std::nullopt;
}

std::filesystem::path errorPagePath(const std::filesystem::path& programDir)
{
    return programDir / "data" / "error.html";
}

bool ensureErrorPage(const std::filesystem::path& programDir, std::string_view page)
{
    const std::filesystem::path path = errorPagePath(programDir);
    std::error_code error;
    // Any existing entry of that name counts, whatever it holds; an error from exists falls
    // through to writing.
    if (std::filesystem::exists(path, error))
        return true;
    // A failure here is ignored; writeFileAtomically then reports it by returning false.
    std::filesystem::create_directories(path.parent_path(), error);
    // Written beside and renamed into place, so a failed write leaves no half page that would
    // count as present from then on.
    return writeFileAtomically(path, page);
}

} // namespace korvane

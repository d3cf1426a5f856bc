#include "browser/browser_events.h"

#include "browser/engine_start.h"
#include "common/embedded_resources.h"
#include "common/file_io.h"
#include "common/text.h"

#include <system_error>

namespace korvane {

PopupRoute routePopup(std::string_view target, std::string_view platformUrl, int browserCount)
{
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

std::vector<std::string> loadEndScripts(std::string_view address, bool succeeded)
{
    if (!succeeded || !isChatPageAddress(address))
        return {};
    return {gbk(embeddedResource("scripts/overlay_removal.js")), gbk(embeddedResource("scripts/keyboard_watch.js"))};
}

bool handleKeyboardAlert(std::string_view text, std::atomic<bool>& keyboardIdle,
                         std::atomic<std::uint64_t>& keyPresses)
{
    if (findText(text, kAlertMarker) < 0)
        return false;
    static const std::string idle = gbk("键盘无操作");
    static const std::string typing = gbk("键盘有操作");
    const std::string signal = textAfterLast(text, kAlertMarker);
    if (signal == idle)
        keyboardIdle.store(true);
    else if (signal == typing) {
        keyboardIdle.store(false);
        keyPresses.fetch_add(1);
    }
    return true;
}

std::filesystem::path downloadFolder(const std::filesystem::path& programDir)
{
    return programDir / "Download";
}

std::string safeDownloadName(std::string_view suggested)
{
    const size_t cut = suggested.find_last_of("/\\");
    std::string_view last = cut == std::string_view::npos ? suggested : suggested.substr(cut + 1);
    std::string name;
    for (char c : last) {
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F)
            name.push_back(c);
    }
    if (name.empty() || name == "." || name == "..")
        return "download";
    return name;
}

std::filesystem::path errorPagePath(const std::filesystem::path& programDir)
{
    return programDir / "data" / "error.html";
}

bool ensureErrorPage(const std::filesystem::path& programDir, std::string_view page)
{
    const std::filesystem::path path = errorPagePath(programDir);
    std::error_code error;
    if (std::filesystem::exists(path, error))
        return true;
    std::filesystem::create_directories(path.parent_path(), error);
    // Written beside and renamed into place, so a failed write leaves no half page that would
    // count as present from then on.
    return writeFileAtomically(path, page);
}

} // namespace korvane

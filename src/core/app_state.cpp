/*
 * Stores the signed-in account's name in both its forms and keeps the browser list. Each
 * browser-list call works inside a single m_browserList.with call, so the emptiness test, the
 * append and the size it returns are all taken from the same list.
 */
#include "core/app_state.h"

#include "common/text.h"

namespace korvane {

void AppState::setAccountName(const std::string& utf8)
{
    // accountNameUtf8, the exact name that the account folder is built from, is set before its GBK
    // display form.
    accountNameUtf8.set(utf8);
    accountName.set(utf8ToAnsi(utf8));
}

int AppState::appendBrowser(BrowserHandle handle)
{
    return m_browserList.with([&](std::vector<BrowserHandle>& list) {
        // The test comes before the push, so only the handle that becomes entry 1 is made current.
        if (list.empty())
            currentBrowser.store(handle);
        list.push_back(handle);
        return static_cast<int>(list.size());
    });
}

BrowserHandle AppState::browserAt(int entry) const
{
    return m_browserList.with([&](const std::vector<BrowserHandle>& list) -> BrowserHandle {
        // Entries are 1-based: with two views, entry 2 gives list[1], while 0, a negative number
        // or 3 give 0.
        if (entry < 1 || static_cast<size_t>(entry) > list.size())
            return 0;
        return list[static_cast<size_t>(entry - 1)];
    });
}

int AppState::browserCount() const
{
    return m_browserList.with([](const std::vector<BrowserHandle>& list) { return static_cast<int>(list.size()); });
}

std::vector<BrowserHandle> AppState::browserList() const
{
    return m_browserList.get();
}

} // namespace korvane

#pragma once

#include "browser/shop_watcher.h"
#include "support/call_log.h"

#include <atomic>
#include <string>
#include <vector>

namespace korvane::fakes {

// The windows for the shop watcher: every call is recorded as a line ("feedback",
// "barLogo <bytes>", "barName <name>", ...), in order; whether the floating bar is loaded is set
// by the test.
class FakeShopWatcherUi final : public ShopWatcherUi
{
public:
    // Atomic, so the test can change it while the watcher reads it from another thread, without
    // the log's lock.
    bool isFloatingBarLoaded() override { return m_barLoaded.load(); }
    void raiseAccountLabelFeedback() override { record("feedback"); }
    // The image bytes go into the line as they are, so a test compares them as text.
    void setBarLogo(const std::string& imageBytes) override { record("barLogo " + imageBytes); }
    void setBarShopName(const std::string& shopName) override { record("barName " + shopName); }
    void setBarCaption(const std::string& caption) override { record("barCaption " + caption); }
    void setBarShopNameTooltip(const std::string& accountName) override { record("barTooltip " + accountName); }
    void showFloatingBar() override { record("showBar"); }
    void copyBarLogoToBrowserWindow() override { record("browserLogo"); }
    // The two names are joined by " / ", e.g. "browserLabel Shop / Ann".
    void setBrowserAccountLabel(const std::string& shopName, const std::string& accountName) override
    {
        record("browserLabel " + shopName + " / " + accountName);
    }
    void setBrowserCaption(const std::string& caption) override { record("browserCaption " + caption); }
    void showBackOfficeTab() override { record("backOfficeTab"); }
    void showAccountChanged(const std::string& message) override { record("accountChanged " + message); }

    void setBarLoaded(bool loaded) { m_barLoaded.store(loaded); }
    // A copy: calls recorded later do not change a list already read.
    std::vector<std::string> calls() const { return m_log.calls(); }
    void clearCalls() { m_log.clear(); }

private:
    void record(std::string line) { m_log.record(std::move(line)); }

    // Starts false: the bar counts as not loaded until the test says otherwise.
    std::atomic<bool> m_barLoaded{false};
    CallLog m_log;
};

} // namespace korvane::fakes

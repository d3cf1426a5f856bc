#pragma once

#include "browser/auto_refresh.h"
#include "ui/floating_bar_logic.h"

#include <string>
#include <vector>

namespace korvane::fakes {

// The browser window's units that the floating bar's creation makes usable: each call is added
// to the caller's list as a line ("settingsItem", "refreshBox", "refresh 10 10 30 off timed"),
// in the same list as the test's own lines (for example the workers' start).
class FakeCreationUi final : public FloatingBarCreationUi
{
public:
    explicit FakeCreationUi(std::vector<std::string>& calls) : m_calls(calls) { }
    void showSettingsMenuItem() override { m_calls.push_back("settingsItem"); }
    void showAutoRefreshCheckBox() override { m_calls.push_back("refreshBox"); }
    void applyRefreshControls(const RefreshControls& c) override
    {
        m_calls.push_back("refresh " + c.minutes + " " + c.lower + " " + c.upper + (c.autoRefresh ? " on" : " off")
                          + (c.timed ? " timed" : " random"));
    }

private:
    std::vector<std::string>& m_calls;
};

} // namespace korvane::fakes

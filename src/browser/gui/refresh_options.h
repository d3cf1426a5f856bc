#pragma once

#include "browser/auto_refresh.h"

#include <QObject>

class QCheckBox;
class QLineEdit;
class QRadioButton;
class QWidget;

namespace korvane {

class SettingsStore;
class UiDispatcher;

// The browser window's auto-refresh units: the check box 选择框EX_浏览器_自动刷新, its options page
// with the two radios and the three minute boxes. Their handlers write the refresh keys of the
// account's settings; the refresh worker reads the switches from its own thread through the
// dispatcher. Made and used on the user-interface thread (the switch readers on any thread).
class RefreshOptions final : public QObject, public AutoRefreshSwitches
{
    Q_OBJECT
public:
    RefreshOptions(UiDispatcher& dispatcher, QWidget* browserWindow, const SettingsStore& settings);

    bool isAutoRefreshTicked() override;
    bool isTimedTicked() override;
    bool isRandomTicked() override;

    // Hidden until the floating bar's creation shows it.
    void showCheckBox();
    // What loadRefreshSettings gives, shown without writing anything back.
    void apply(const RefreshControls& controls);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onAutoRefreshToggled(bool ticked);
    void onTimedToggled(bool ticked);
    void onRandomToggled(bool ticked);
    void enableBoxes(bool timed);

    UiDispatcher& m_dispatcher;
    const SettingsStore& m_settings;
    QCheckBox* m_checkBox = nullptr;
    QWidget* m_page = nullptr;
    QRadioButton* m_timed = nullptr;
    QRadioButton* m_random = nullptr;
    QLineEdit* m_minutes = nullptr;
    QLineEdit* m_lower = nullptr;
    QLineEdit* m_upper = nullptr;
};

} // namespace korvane

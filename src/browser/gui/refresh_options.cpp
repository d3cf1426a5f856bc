/*
 * Ties the browser window's auto-refresh controls to the settings handlers: a check box, a page
 * shown only while it is ticked, a timed and a random radio button, and three edit boxes. Other
 * threads read the ticks through the dispatcher. apply sets every control from a RefreshControls
 * with the toggle signals blocked, so loading a state never calls a settings handler. A person's
 * changes reach the handlers through the toggled slots and through the boxes' focus-out filter,
 * whose returned text replaces the box's own.
 */
#include "browser/gui/refresh_options.h"

#include "platform/gui/qt_text.h"
#include "platform/gui/window_kit.h"
#include "platform/ui_dispatcher.h"

#include <QCheckBox>
#include <QEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>

namespace korvane {

RefreshOptions::RefreshOptions(UiDispatcher& dispatcher, QWidget* browserWindow, const SettingsStore& settings)
    : m_dispatcher(dispatcher), m_settings(settings)
{
    m_checkBox = findUnit<QCheckBox>(browserWindow, QStringLiteral("选择框EX_浏览器_自动刷新"));
    m_page = findUnit<QWidget>(browserWindow, QStringLiteral("选择夹EX_浏览器_自动刷新"));
    m_timed = findUnit<QRadioButton>(browserWindow, QStringLiteral("单选框EX_浏览器_定时刷新"));
    m_random = findUnit<QRadioButton>(browserWindow, QStringLiteral("单选框EX_浏览器_随机刷新"));
    m_minutes = findUnit<QLineEdit>(browserWindow, QStringLiteral("编辑框EX_浏览器_定时刷新"));
    m_lower = findUnit<QLineEdit>(browserWindow, QStringLiteral("编辑框EX_浏览器_随机刷新"));
    m_upper = findUnit<QLineEdit>(browserWindow, QStringLiteral("编辑框EX_浏览器_随机刷新1"));

    connect(m_checkBox, &QCheckBox::toggled, this, &RefreshOptions::onAutoRefreshToggled);
    connect(m_timed, &QRadioButton::toggled, this, &RefreshOptions::onTimedToggled);
    connect(m_random, &QRadioButton::toggled, this, &RefreshOptions::onRandomToggled);
    for (QLineEdit* box : {m_minutes, m_lower, m_upper})
        box->installEventFilter(this);
}

bool RefreshOptions::isAutoRefreshTicked()
{
    // The dispatcher runs the read on the user-interface thread and hands its result back to the
    // calling thread.
    return m_dispatcher.call([this] { return m_checkBox->isChecked(); });
}

bool RefreshOptions::isTimedTicked()
{
    return m_dispatcher.call([this] { return m_timed->isChecked(); });
}

bool RefreshOptions::isRandomTicked()
{
    return m_dispatcher.call([this] { return m_random->isChecked(); });
}

void RefreshOptions::showCheckBox()
{
    m_checkBox->setVisible(true);
}

void RefreshOptions::apply(const RefreshControls& controls)
{
    // While these blockers live, the changes below reach no toggled slot, so no settings handler
    // runs; the blocking ends when apply returns.
    const QSignalBlocker blockBox(m_checkBox);
    const QSignalBlocker blockTimed(m_timed);
    const QSignalBlocker blockRandom(m_random);
    m_minutes->setText(qtText(controls.minutes));
    m_lower->setText(qtText(controls.lower));
    m_upper->setText(qtText(controls.upper));
    m_checkBox->setChecked(controls.autoRefresh);
    // The check box's slot is blocked, so the page's visibility is set here by hand.
    m_page->setVisible(controls.autoRefresh);
    (controls.timed ? m_timed : m_random)->setChecked(true);
    // The radio slots are blocked, so which boxes can be edited is set here as well.
    enableBoxes(controls.timed);
}

// Timed refresh uses only the minutes box; random refresh uses the lower and upper boxes.
void RefreshOptions::enableBoxes(bool timed)
{
    m_minutes->setEnabled(timed);
    m_lower->setEnabled(!timed);
    m_upper->setEnabled(!timed);
}

void RefreshOptions::onAutoRefreshToggled(bool ticked)
{
    m_page->setVisible(ticked);
    korvane::onAutoRefreshToggled(m_settings, ticked);
}

void RefreshOptions::onTimedToggled(bool ticked)
{
    // The radios share their parent: ticking one has unticked the other.
    if (!ticked)
        return;
    enableBoxes(true);
    onTimedRefreshSelected(m_settings);
}

void RefreshOptions::onRandomToggled(bool ticked)
{
    // As in onTimedToggled, only the radio that has just been ticked acts.
    if (!ticked)
        return;
    enableBoxes(false);
    onRandomRefreshSelected(m_settings);
}

bool RefreshOptions::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        // Both bounds are read before any box is rewritten and are passed together, so the handler
        // for one bound can check it against the other.
        const std::string lower = gbkText(m_lower->text());
        const std::string upper = gbkText(m_upper->text());
        if (watched == m_minutes)
            m_minutes->setText(qtText(onTimedRefreshFocusLost(m_settings, gbkText(m_minutes->text()))));
        else if (watched == m_lower)
            m_lower->setText(qtText(onRandomRefreshMinFocusLost(m_settings, lower, upper)));
        else if (watched == m_upper)
            m_upper->setText(qtText(onRandomRefreshMaxFocusLost(m_settings, lower, upper)));
    }
    // The focus loss is not consumed: the box still handles it.
    return QObject::eventFilter(watched, event);
}

} // namespace korvane

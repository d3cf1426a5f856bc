/*
 * Holds the floating bar's decisions without widgets: the set-up tick that completes creation
 * once, the menu ticks read fresh from the settings, the switch writes and the exit answer.
 * m_created is its only state and is set once the account step succeeds.
 */
#include "ui/floating_bar_logic.h"

#include "browser/auto_refresh.h"
#include "common/text.h"
#include "core/account_storage.h"
#include "core/operation_log.h"
#include "core/settings_store.h"

namespace korvane {

FloatingBarLogic::FloatingBarLogic(AccountStorage& account, const SettingsStore& settings, const OperationLog& log,
                                   FloatingBarCreationUi& ui, std::function<void()> startWorkers)
    : m_account(account), m_settings(settings), m_log(log), m_ui(ui), m_startWorkers(std::move(startWorkers))
{
}

bool FloatingBarLogic::onSetupTimer()
{
    // Once created, every later tick reports completion at once, so nothing below runs twice.
    if (m_created)
        return true;
    // A false step means the account is not ready; the caller's timer keeps ticking and tries
    // again.
    if (!m_account.step())
        return false;
    // Set before the workers start, so isCreated is already true while they and the steps below
    // run.
    m_created = true;
    if (m_startWorkers)
        m_startWorkers();
    m_ui.showSettingsMenuItem();
    m_ui.showAutoRefreshCheckBox();
    m_ui.applyRefreshControls(loadRefreshSettings(m_settings));
    return true;
}

FloatingBarLogic::MenuTicks FloatingBarLogic::menuTicks(bool alwaysOnTop) const
{
    MenuTicks ticks;
    ticks.keepOnTop = alwaysOnTop;
    ticks.keywordsReply = m_settings.readSwitch(Setting::KeywordsReply);
    ticks.randomReply = m_settings.readSwitch(Setting::RandomReply);
    ticks.delayReply = m_settings.readSwitch(Setting::DelayReply);
    return ticks;
}

void FloatingBarLogic::onKeywordsReplyChosen(bool ticked) const
{
    // ticked is the tick before the choice, so a ticked item writes false and an unticked one
    // writes true.
    m_settings.write(Setting::KeywordsReply, !ticked);
}

void FloatingBarLogic::onRandomReplyChosen(bool ticked) const
{
    m_settings.write(Setting::RandomReply, !ticked);
}

void FloatingBarLogic::onDelayReplyChosen(bool ticked) const
{
    m_settings.write(Setting::DelayReply, !ticked);
}

void FloatingBarLogic::onDataUpdateToggled(bool ticked) const
{
    // Unlike the reply switches, the data-update box writes its new state as it is.
    m_settings.write(Setting::DataUpdate, ticked);
}

bool FloatingBarLogic::onExitAnswer(bool ok) const
{
    if (!ok)
        return false;
    m_log.write(gbk("退出"));
    return true;
}

} // namespace korvane

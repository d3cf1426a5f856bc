#pragma once

#include "core/miss_log.h"
#include "core/rule_store.h"
#include "core/settings_store.h"
#include "platform/gui/window_kit.h"
#include "ui/settings_window_logic.h"

#include <QObject>

#include <functional>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTreeWidget;
class QWidget;

namespace korvane {

class AppState;
class EmojiPage;
class FileChooser;
class KeywordRulePage;
class OperationLog;
class RandomReplyPage;
class Shell;
class SkinnedWindow;

// SettingsWindow: the reply switches, the random-reply mode with the emoji choice, the delayed
// reply, the send mode, both rule lists and the miss log, described by
// resources/ui/settings_window.ui. Each opening reads system.ini and, through a connection of
// its own, both rule tables; every edit stays in the window until "确定", which writes the
// settings that were changed and saves the changed lists as one transaction. "取消" and the
// title-bar close write nothing. Either way the window reports finished() and its owner destroys it.
class SettingsWindow final : public QObject
{
    Q_OBJECT
public:
    SettingsWindow(AppState& state, const OperationLog& log, Shell& shell, FileChooser& files);
    ~SettingsWindow() override;

    // onSettingsWindowCreated: shadow, caption, tooltips, page list, lists, settings, rules,
    // miss log, emoji. The window is not shown yet.
    void create();
    SkinnedWindow* window() const { return m_window; }
    // Once the window shows: tells the user which rule table could not be read (its list stays
    // out of the save).
    void reportUnreadTables();

    // The button 自动回复调试工具 opens the debugging window through this.
    void setDebugWindowOpener(std::function<void()> open) { m_openDebugWindow = std::move(open); }

Q_SIGNALS:
    // "确定", "取消" or the title-bar close: the window is hidden and must be destroyed.
    void finished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillSettingsPageList();
    // onSettingsPageSelected: row 1 to 4 shows its page.
    void selectPage(int row);
    // Selects a page in the page list, as a click on its row does.
    void showPage(int row);
    void loadSettingsIntoWindow();
    SettingsWindowValues shownValues() const;
    void placeDelayTexts();
    void showHelpPicture();
    void onRunLogClicked();
    void onClearMissLogClicked();
    void onOkClicked();
    void finish();

    AppState& m_state;
    const OperationLog& m_log;
    Shell& m_shell;
    SettingsStore m_settings;
    MissLog m_missLog;
    RuleStore m_rules;  // the window's own connection, open while it lives
    LoadedRuleTables m_loadedTables;
    SettingsWindowValues m_openedValues;  // as the window showed them when it opened (or last saved them)
    std::string m_openedEmoji;            // random-reply-expression likewise
    MatchHelpPicture m_help;
    std::function<void()> m_openDebugWindow;
    bool m_finished = false;

    SkinnedWindow* m_window = nullptr;
    KeywordRulePage* m_keywordPage = nullptr;
    RandomReplyPage* m_randomPage = nullptr;
    EmojiPage* m_emojiPage = nullptr;
    QTreeWidget* m_pageList = nullptr;
    QWidget* m_rightPanel = nullptr;
    QLabel* m_helpPicture = nullptr;
    QLineEdit* m_delayBox = nullptr;
    QPlainTextEdit* m_missLogBox = nullptr;
    // The switches and the send mode.
    QAbstractButton* m_keywordsReply = nullptr;
    QAbstractButton* m_randomReply = nullptr;
    QAbstractButton* m_delayReply = nullptr;
    QAbstractButton* m_randomCharacter = nullptr;
    QAbstractButton* m_keywordRandomCharacter = nullptr;
    QAbstractButton* m_mobileMode = nullptr;
    QAbstractButton* m_pcMode = nullptr;
};

// openSettingsWindow: the one settings window. Opening it while it is open brings it to the
// front; nothing is loaded again. It opens only once the account's storage is set up (before
// that there is nothing to show).
class SettingsWindowOpener final
{
public:
    SettingsWindowOpener(AppState& state, const OperationLog& log, Shell& shell, FileChooser& files);

    void open();
    // The open window, or null.
    SettingsWindow* current() const { return m_windows.current(); }
    void setDebugWindowOpener(std::function<void()> open) { m_openDebugWindow = std::move(open); }

private:
    AppState& m_state;
    const OperationLog& m_log;
    Shell& m_shell;
    FileChooser& m_files;
    std::function<void()> m_openDebugWindow;
    SingleWindow<SettingsWindow> m_windows{&SettingsWindow::finished};
};

} // namespace korvane

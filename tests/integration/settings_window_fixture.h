#pragma once

#include "app_harness.h"

#include "core/app_state.h"
#include "core/operation_log.h"
#include "core/rule_store.h"
#include "platform/gui/file_chooser.h"
#include "platform/gui/skinned_window.h"
#include "platform/gui/window_kit.h"
#include "support/recording_shell.h"
#include "support/test_files.h"
#include "ui/gui/settings_window.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

class QMenu;
class QWidget;

namespace korvane::testing {

// A fixed text of a test (unit names, texts shown).
inline QString u(const char16_t* text)
{
    return QString::fromUtf16(text);
}

// The boxes of the rule panels.
inline const QString kKeywordBox = QStringLiteral("编辑框_系统设置_回复规则_问题");
inline const QString kReplyBox = QStringLiteral("编辑框_系统设置_回复规则_回复");
inline const QString kRandomReplyBox = QStringLiteral("编辑框_系统设置_规则不匹配自动回复内容");

// Types the text into the box that has the focus: ASCII as key presses, other characters as
// committed input, as an input method delivers them (an emoji as one commit of both its UTF-16
// halves); "\n" presses Enter.
void typeKeys(QWidget* box, const QString& text);

// A file dialog that shows nothing: it records each request and answers with the path set
// beforehand (or "cancelled").
class FakeFileChooser final : public FileChooser
{
public:
    struct Request {
        bool save;
        QString suggestedName;
        QString filter;
    };

    std::optional<std::filesystem::path> chooseSaveFile(QWidget*, const QString& suggestedName,
                                                        const QString& filter) override;
    std::optional<std::filesystem::path> chooseOpenFile(QWidget*, const QString& filter) override;

    std::optional<std::filesystem::path> answer;
    std::vector<Request> requests;
};

// One account with its folders and a rule database from the template (no keyword rules, the
// eight default replies), and the program's settings-window opener on it. Units are found by
// name and driven with real mouse and key events on the X server.
class SettingsWindowTest : public ::testing::Test
{
protected:
    SettingsWindowTest();
    ~SettingsWindowTest() override;

    std::filesystem::path iniFile() const { return m_state.accountDir.get() / "system.ini"; }
    std::filesystem::path databaseFile() const { return m_state.databasePath.get(); }
    std::filesystem::path accountFile(const char* name) const { return m_state.accountDir.get() / name; }
    // Writes system.ini, section system, with the given GBK lines.
    void writeSettings(const std::string& lines);
    void storeRules(const std::vector<KeywordRule>& keywordRules, const std::vector<RandomReply>& randomReplies);
    std::vector<KeywordRule> storedKeywordRules();
    std::vector<RandomReply> storedRandomReplies();

    // Opens the window and waits until it is shown and active.
    SkinnedWindow* open();
    SkinnedWindow* frame() const;
    template<typename T = QWidget>
    T* unit(const QString& name) const
    {
        return findUnit<T>(frame(), name);
    }

    // Gives the window the focus again when it lost it.
    void activate();
    // A left click in the middle of a unit (a button, a label, a picture).
    void click(const QString& name);
    void click(QWidget* widget);
    // Clicks into a text box, selects all and types the text (typeKeys).
    void type(const QString& boxName, const QString& text);
    // Selects a page by clicking its row of the page list (1 to 4).
    void selectPage(int row);

    // The rows of a rule list as shown, each as its cells.
    QList<QStringList> rows(const QString& listName) const;
    // Right-clicks a row of a rule list (from 1); the menu that pops up, or null.
    QMenu* rightClickRow(const QString& listName, int row);
    // The texts of the menu's visible items.
    static QStringList visibleItems(QMenu* menu);
    // Clicks the menu item with that text.
    void chooseMenuItem(QMenu* menu, const QString& text);
    // Adds a keyword rule through the panel: 新建关键词规则, keyword, match type, reply, 确定.
    void addKeywordRule(const QString& keyword, const QString& reply, int comboPosition = 1);

    // A label's text colour as 0xRRGGBB.
    static unsigned textColour(QWidget* label);

    testing::TempDir m_home;
    AppState m_state;
    OperationLog m_log{m_state};
    fakes::RecordingShell m_shell;
    FakeFileChooser m_files;
    SettingsWindowOpener m_opener{m_state, m_log, m_shell, m_files};
};

} // namespace korvane::testing

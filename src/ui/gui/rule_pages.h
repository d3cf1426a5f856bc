#pragma once

#include "ui/rule_editor.h"
#include "ui/rule_list.h"

#include <QObject>
#include <QString>

#include <array>
#include <filesystem>
#include <functional>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPoint;
class QTreeView;
class QWidget;

namespace korvane {

class FileChooser;
class RuleListView;
class Shell;

// What a rule page of the settings window shares: its list with the list unit, the list's
// right-click menu (启用, 禁用, 修改, 删除, 上移, 下移), its 清空 button and its panel over the
// list. The page forwards the units' events to the Qt-free list and editor and shows their
// results; message boxes are owned by the settings window.
class RulePage : public QObject
{
    Q_OBJECT
public:
    RuleList& list() { return m_list; }
    const RuleList& list() const { return m_list; }
    // Shows the list's rows again (after it was filled or changed).
    void refreshList();
    // The settings window's 确定: the open panel takes input the user has not confirmed, with its
    // own checks. False when they failed: the panel stays open showing its message.
    bool applyOpenPanel();

protected:
    RulePage(QWidget* window, int columnCount, const QString& listName, const QString& menuName,
             const QString& menuItemPrefix, const QString& panelName);
    ~RulePage() override;

    // 修改 of the menu: opens the panel in edit mode on the selected row.
    virtual void openEdit() = 0;
    // Shows what the editor holds: the panel, its boxes and counters.
    virtual void showPanel() = 0;
    virtual PendingInput applyPendingInput() = 0;

    void setUpList(std::vector<std::pair<QString, int>> columns);
    void connectClearButton(const QString& buttonName);

    QWidget* m_window;
    RuleList m_list;
    QTreeView* m_listUnit;
    RuleListView* m_view = nullptr;
    QWidget* m_panel;

private:
    void onRightClick(const QPoint& position);
    void runMenuAction(RowMenuAction action);
    void onClearClicked();

    QMenu* m_menu;
    // 启用, 禁用, 修改, 删除, 上移, 下移.
    std::array<QAction*, 6> m_items{};
};

// The keyword-rule page: list, panel (keyword, match type, reply), 新建关键词规则, 定位, 导入, 导出,
// 清空 and the rule help; the match-type help icon asks the window to show the help picture.
class KeywordRulePage final : public RulePage
{
    Q_OBJECT
public:
    KeywordRulePage(QWidget* window, FileChooser& files, Shell& shell, std::filesystem::path programDir,
                    std::function<void()> showMatchHelp);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void openEdit() override;
    void showPanel() override;
    PendingInput applyPendingInput() override;

private:
    void showCounters();
    void onPanelOk();
    void onPanelCancel();
    void onLocateClicked();
    void onImportClicked();
    void onExportClicked();
    void onRuleHelpClicked();

    FileChooser& m_files;
    Shell& m_shell;
    std::filesystem::path m_programDir;
    KeywordRuleEditor m_editor{m_list};
    QLineEdit* m_keywordBox;
    QLabel* m_keywordCounter;
    QComboBox* m_matchCombo;
    QPlainTextEdit* m_replyBox;
    QLabel* m_replyCounter;
    QLineEdit* m_searchBox;
};

// The random-reply page: list, panel (reply), 新建随机回复, 清空 and 重置.
class RandomReplyPage final : public RulePage
{
    Q_OBJECT
public:
    explicit RandomReplyPage(QWidget* window);

protected:
    void openEdit() override;
    void showPanel() override;
    PendingInput applyPendingInput() override;

private:
    void onResetClicked();

    RandomReplyEditor m_editor{m_list};
    QPlainTextEdit* m_replyBox;
    QLabel* m_counter;
};

} // namespace korvane

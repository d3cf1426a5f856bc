/*
 * Wires the rule pages of the settings window to their rule lists and editors. RulePage owns the
 * RuleList, finds the list unit, the panel and the row menu by name, and sends each menu item to a
 * list operation followed by refreshList. Each page's editor holds the state of the edit panel: a
 * box's change event passes the typed text to the editor, corrects the box back to the editor's
 * text, and redraws the counters, while showPanel copies the editor's state into the units.
 * setUpList must run in a subclass constructor before anything uses m_view.
 */
#include "ui/gui/rule_pages.h"

#include "common/date_time.h"
#include "platform/gui/click_filter.h"
#include "platform/gui/file_chooser.h"
#include "platform/gui/message_box.h"
#include "platform/gui/qt_shell.h"
#include "platform/gui/qt_text.h"
#include "platform/gui/window_kit.h"
#include "platform/private_files.h"
#include "platform/shell.h"
#include "ui/gui/rule_list_view.h"
#include "ui/rule_import_export.h"
#include "ui/rule_rows.h"
#include "ui/rule_texts.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTreeView>

#include <type_traits>

namespace korvane {

namespace {

// The texts of the menu items, which end their units' names, in the order of m_items.
constexpr std::array<const char16_t*, 6> kMenuItems{u"启用", u"禁用", u"修改", u"删除", u"上移", u"下移"};

// counter.text may contain %1, which is filled with the character named by counter.named when that
// is non-zero; the label colour comes from counter.colour.
void showCounter(QLabel* label, const CounterState& counter)
{
    QString text = qtText(counter.text);
    if (counter.named != 0)
        text = text.arg(QString::fromUcs4(&counter.named, 1));
    label->setText(text);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgb(counter.colour));
    label->setPalette(palette);
}

// Shows a text the editor loaded (a row to edit, the boxes emptied): the box starts afresh, without
// raising its change event again. A box showing a character GBK cannot hold keeps what the user
// typed: the editor's text came from it, with "?" in that place.
void loadBoxText(QLineEdit* box, const CountedBox& text)
{
    // A box whose text holds a character GBK cannot hold keeps what the user typed, because the
    // editor's text has "?" in that place.
    if (text.unheld() != 0)
        return;
    const QString shown = qtText(text.text());
    // When the text is already the same, nothing is done, so the cursor and the user's edit stay
    // as they are.
    if (box->text() == shown)
        return;
    // Blocks textChanged, so the editor is not told again about a text that came from the editor.
    const QSignalBlocker blocker(box);
    box->setText(shown);
}

void loadBoxText(QPlainTextEdit* box, const CountedBox& text)
{
    if (text.unheld() != 0)
        return;
    const QString shown = qtText(text.text());
    if (box->toPlainText() == shown)
        return;
    const QSignalBlocker blocker(box);
    box->setPlainText(shown);
    box->moveCursor(QTextCursor::End);
}

// Where two texts differ: `removed` units from `start` of the first become `inserted`.
struct TextChange {
    qsizetype start = 0;
    qsizetype removed = 0;
    QString inserted;
};

// For example, "ab,c" to "ab，c" gives start 2, and a suffix of 1 ("c"), so removed is 4-2-1=1 and
// inserted is "，".
TextChange textChange(const QString& from, const QString& to)
{
    const qsizetype common = std::min(from.size(), to.size());
    qsizetype start = 0;
    while (start < common && from[start] == to[start])
        ++start;
    qsizetype end = 0;
    // The suffix is counted only up to common - start, so it never overlaps the prefix: "aa" to
    // "aaa" gives start 2, end 0, removed 0, inserted "a".
    while (end < common - start && from[from.size() - 1 - end] == to[to.size() - 1 - end])
        ++end;
    return {start, from.size() - start - end, to.mid(start, to.size() - start - end)};
}

// A cursor position in `from` as the same place in `to`: after the change it moves with the text,
// inside it goes to the end of what was inserted.
int movedCursor(int cursor, const TextChange& change)
{
    // Example: a line break removed from "ab\ncd" (start 2, removed 1, nothing inserted) moves a
    // cursor at 5 to 4, and a cursor at 3, just after the break, to 2.
    if (cursor >= change.start + change.removed)
        return static_cast<int>(cursor + change.inserted.size() - change.removed);
    // A cursor strictly inside the removed part goes to the end of the inserted text.
    if (cursor > change.start)
        return static_cast<int>(change.start + change.inserted.size());
    return cursor;
}

// Corrects what the user typed or pasted to the editor's text (line breaks removed, full-width
// commas): only what differs is replaced, the cursor stays where it was, and the correction joins
// the user's edit in the undo history, so that one undo takes back both (undoing the correction
// alone would bring the wrong text back at once). A character GBK cannot hold stays as typed (the
// counter names it and the panel refuses the text until it is gone).
void correctBoxText(QLineEdit* box, const std::string& text)
{
    const QString typed = box->text();
    const QString wanted = qtTextKeeping(text, typed);
    if (typed == wanted)
        return;
    // The cursor is worked out from the typed text before the undo below moves it.
    const int cursor = movedCursor(box->cursorPosition(), textChange(typed, wanted));
    const QSignalBlocker blocker(box);
    // The edit is taken back and made again as corrected, as one step of the history.
    box->undo();
    // When undo left the text as it was, there is no user edit to join, so the whole text is set.
    if (box->text() == typed) {
        box->setText(wanted);  // nothing to take back: the program wrote that text
    } else {
        const TextChange change = textChange(box->text(), wanted);
        // Only the part that differs from the text after the undo is selected and replaced, so the
        // rest of the text is left untouched.
        box->setSelection(static_cast<int>(change.start), static_cast<int>(change.removed));
        box->insert(change.inserted);
    }
    // Puts back the cursor position computed before the undo, measured in the corrected text.
    box->setCursorPosition(cursor);
}

void correctBoxText(QPlainTextEdit* box, const std::string& text)
{
    const QString typed = box->toPlainText();
    const TextChange change = textChange(typed, qtTextKeeping(text, typed));
    // Nothing differs, so nothing is done, which keeps an empty edit from being joined to the undo
    // history.
    if (change.removed == 0 && change.inserted.isEmpty())
        return;
    // The box's own cursor keeps its place in the text, since the change is made through another.
    const QSignalBlocker blocker(box);
    QTextCursor edit(box->document());
    // Joins the user's last edit block, so one undo takes back both the typing and the correction.
    edit.joinPreviousEditBlock();
    edit.setPosition(static_cast<int>(change.start));
    // The anchor is at start and the position at start+removed, so insertText replaces exactly the
    // removed units.
    edit.setPosition(static_cast<int>(change.start + change.removed), QTextCursor::KeepAnchor);
    edit.insertText(change.inserted);
    edit.endEditBlock();
}

QString fileFilter()
{
    return qtText(ruleTexts().fileFilter);
}

// An edit opened on a text GBK cannot hold shows it as stored, as the user typed it: the box's
// change event tells the editor, whose counter then names the character and whose 确定 refuses
// the text until it is gone, so that no "?" is saved in its place.
template<typename Box>
void showStoredText(Box* box, const RuleList& list, int row, int column)
{
    const std::string& stored = list.storedText(row, column);
    // Nothing stored for the cell: the box keeps the text the editor gave it.
    if (stored.empty())
        return;
    const QString text = QString::fromUtf8(stored.data(), static_cast<qsizetype>(stored.size()));
    // The setter is chosen at compile time; any Box other than QLineEdit must have setPlainText.
    if constexpr (std::is_same_v<Box, QLineEdit>)
        box->setText(text);
    else
        box->setPlainText(text);
}

} // namespace

RulePage::RulePage(QWidget* window, int columnCount, const QString& listName, const QString& menuName,
                   const QString& menuItemPrefix, const QString& panelName)
    : QObject(window),
      m_window(window),
      m_list(columnCount),
      m_listUnit(findUnit<QTreeView>(window, listName)),
      m_panel(findUnit<QWidget>(window, panelName)),
      m_menu(findUnit<QMenu>(window, menuName))
{
    for (size_t i = 0; i < kMenuItems.size(); ++i)
        m_items[i] = findUnit<QAction>(window, menuItemPrefix + QLatin1Char('_') + QString::fromUtf16(kMenuItems[i]));
    // Item 2 (修改) is left out of this table: it opens the editor instead of running a list
    // operation, and is connected separately below.
    const std::array<std::pair<size_t, RowMenuAction>, 5> actions{{{0, RowMenuAction::Enable},
                                                                   {1, RowMenuAction::Disable},
                                                                   {3, RowMenuAction::Delete},
                                                                   {4, RowMenuAction::MoveUp},
                                                                   {5, RowMenuAction::MoveDown}}};
    for (const auto& [item, action] : actions)
        connect(m_items[item], &QAction::triggered, this, [this, action = action] { runMenuAction(action); });
    connect(m_items[2], &QAction::triggered, this, [this] { openEdit(); });
    // The position arrives in viewport coordinates, the same ones rowAt and the popup mapping use.
    connect(m_listUnit, &QWidget::customContextMenuRequested, this, &RulePage::onRightClick);
}

RulePage::~RulePage() = default;

void RulePage::setUpList(std::vector<std::pair<QString, int>> columns)
{
    std::vector<RuleListView::Column> shown;
    for (auto& [title, width] : columns)
        shown.push_back({std::move(title), width});
    // The view takes the list unit as its QObject parent, so the unit owns it. Until this runs,
    // m_view is null.
    m_view = new RuleListView(m_listUnit, m_list, std::move(shown));
}

void RulePage::connectClearButton(const QString& buttonName)
{
    connect(findUnit<QAbstractButton>(m_window, buttonName), &QAbstractButton::clicked, this, &RulePage::onClearClicked);
}

void RulePage::refreshList()
{
    m_view->refresh();
}

void RulePage::onRightClick(const QPoint& position)
{
    // A click on empty space passes row 0; when openRowMenu gives no menu, nothing pops up.
    const std::optional<RowMenu> menu = openRowMenu(m_list, m_view->rowAt(position));
    if (!menu)
        return;
    m_view->showSelectedRow();
    // Only these four items follow the menu's state; 修改 and 删除 are always shown.
    m_items[0]->setVisible(menu->enable);
    m_items[1]->setVisible(menu->disable);
    m_items[4]->setVisible(menu->moveUp);
    m_items[5]->setVisible(menu->moveDown);
    m_menu->popup(m_listUnit->viewport()->mapToGlobal(position));
}

void RulePage::runMenuAction(RowMenuAction action)
{
    runRowMenuAction(m_list, action);
    refreshList();
}

bool RulePage::applyOpenPanel()
{
    // Applied refreshes the list and Refused makes the call return false; any other result counts
    // as success without a refresh.
    const PendingInput result = applyPendingInput();
    if (result == PendingInput::Applied)
        refreshList();
    // Runs in every case, so the panel's visibility and boxes match the editor after the apply.
    showPanel();
    // The message must be seen: the emoji group covers the random-reply panel in emoji mode.
    if (result == PendingInput::Refused)
        m_panel->raise();
    return result != PendingInput::Refused;
}

void RulePage::onClearClicked()
{
    const std::optional<std::string> question = clearListQuestion(m_list);
    // No question means nothing is cleared, and so does a declined question.
    if (!question || !askQuestion(m_window, qtText(*question)))
        return;
    m_list.clear();
    refreshList();
}

KeywordRulePage::KeywordRulePage(QWidget* window, FileChooser& files, Shell& shell, std::filesystem::path programDir,
                                 std::function<void()> showMatchHelp)
    : RulePage(window, kKeywordColumnCount, QStringLiteral("超级列表框_系统设置_关键词回复"),
               QStringLiteral("回复规则右键菜单"), QStringLiteral("菜单_回复规则"),
               QStringLiteral("外形框_系统设置_新建关键词回复")),
      m_files(files),
      m_shell(shell),
      m_programDir(std::move(programDir)),
      m_keywordBox(findUnit<QLineEdit>(window, u"编辑框_系统设置_回复规则_问题")),
      m_keywordCounter(findUnit<QLabel>(window, u"标签_系统设置_回复规则_问题字符数")),
      m_matchCombo(findUnit<QComboBox>(window, u"组合框_系统设置_回复规则_匹配类型")),
      m_replyBox(findUnit<QPlainTextEdit>(window, u"编辑框_系统设置_回复规则_回复")),
      m_replyCounter(findUnit<QLabel>(window, u"标签_系统设置_回复规则_回复字符数")),
      m_searchBox(findUnit<QLineEdit>(window, u"编辑框_系统设置_回复规则_查找规则"))
{
    // setupKeywordList: the columns, then the match types with position 1 selected.
    setUpList({{QStringLiteral("是否启用"), 60},
               {QStringLiteral("序号"), 40},
               {QStringLiteral("匹配类型"), 60},
               {QStringLiteral("关键词"), 150},
               {QStringLiteral("回复内容"), 340}});
    // Combo index i stands for editor position i+1, here and in the handlers below.
    for (const std::string& label : matchComboLabels())
        m_matchCombo->addItem(qtText(label));
    // The index handler is not connected yet, so the editor is not told; the showPanel at the end
    // of the constructor sets the combo from the editor's position.
    m_matchCombo->setCurrentIndex(0);

    connect(findUnit<QAbstractButton>(window, u"按钮EX_系统设置_新建关键词回复规则"), &QAbstractButton::clicked, this,
            [this] {
                m_editor.openNew();
                showPanel();
            });
    connect(findUnit<QAbstractButton>(window, u"按钮_系统设置_回复规则_确定"), &QAbstractButton::clicked, this,
            &KeywordRulePage::onPanelOk);
    connect(findUnit<QAbstractButton>(window, u"按钮_系统设置_回复规则_取消"), &QAbstractButton::clicked, this,
            &KeywordRulePage::onPanelCancel);
    connect(m_keywordBox, &QLineEdit::textChanged, this, [this](const QString& text) {
        // The editor takes the checked text first; the box is then corrected to the editor's text,
        // and only then are the counters redrawn from it.
        CheckedGbkText checked = checkedGbkText(text);
        m_editor.keywordChanged(std::move(checked.text), checked.unheld);
        correctBoxText(m_keywordBox, m_editor.keywordBox().text());
        showCounters();
    });
    // Watches the keyword box for losing focus; see eventFilter.
    m_keywordBox->installEventFilter(this);
    connect(m_replyBox, &QPlainTextEdit::textChanged, this, [this] {
        CheckedGbkText checked = checkedGbkText(m_replyBox->toPlainText());
        m_editor.replyChanged(std::move(checked.text), checked.unheld);
        correctBoxText(m_replyBox, m_editor.replyBox().text());
        showCounters();
    });
    connect(m_matchCombo, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_editor.selectComboPosition(index + 1);
    });
    connect(findUnit<QAbstractButton>(window, u"按钮EX_系统设置_定位"), &QAbstractButton::clicked, this,
            &KeywordRulePage::onLocateClicked);
    connect(findUnit<QAbstractButton>(window, u"按钮EX_系统设置_导入"), &QAbstractButton::clicked, this,
            &KeywordRulePage::onImportClicked);
    connect(findUnit<QAbstractButton>(window, u"按钮EX_系统设置_导出"), &QAbstractButton::clicked, this,
            &KeywordRulePage::onExportClicked);
    connectClearButton(QStringLiteral("按钮EX_系统设置_清空"));
    connectUnitClicks(findUnit<QLabel>(window, u"图片框EX_回复规则帮助文档"), [this] { onRuleHelpClicked(); });
    connectUnitClicks(findUnit<QLabel>(window, u"图片框EX_匹配类型帮助"), std::move(showMatchHelp));
    showPanel();
}

bool KeywordRulePage::eventFilter(QObject* watched, QEvent* event)
{
    // When the keyword box loses focus, the editor is told, and the box and counters follow its
    // result; the event itself is not consumed.
    if (watched == m_keywordBox && event->type() == QEvent::FocusOut) {
        m_editor.keywordFocusLost();
        correctBoxText(m_keywordBox, m_editor.keywordBox().text());
        showCounters();
    }
    return RulePage::eventFilter(watched, event);
}

void KeywordRulePage::showPanel()
{
    m_panel->setVisible(m_editor.isShown());
    loadBoxText(m_keywordBox, m_editor.keywordBox());
    loadBoxText(m_replyBox, m_editor.replyBox());
    showCounters();
    // The editor counts positions from 1; the signal blocker keeps selectComboPosition from
    // hearing its own value back.
    if (m_matchCombo->currentIndex() != m_editor.comboPosition() - 1) {
        const QSignalBlocker blocker(m_matchCombo);
        m_matchCombo->setCurrentIndex(m_editor.comboPosition() - 1);
    }
}

void KeywordRulePage::showCounters()
{
    showCounter(m_keywordCounter, m_editor.keywordBox().counter());
    showCounter(m_replyCounter, m_editor.replyBox().counter());
}

PendingInput KeywordRulePage::applyPendingInput()
{
    return m_editor.applyPendingInput();
}

void KeywordRulePage::openEdit()
{
    if (!m_editor.openEdit())
        return;
    showPanel();
    // Runs after showPanel, so the stored text replaces the text the editor loaded; its change
    // event then brings the editor and the counters up to date.
    showStoredText(m_keywordBox, m_list, m_editor.editedRow(), kKeywordColumn);
    showStoredText(m_replyBox, m_list, m_editor.editedRow(), kKeywordReplyColumn);
}

void KeywordRulePage::onPanelOk()
{
    // When confirm fails, the panel is shown again as the editor left it, with the list unchanged.
    if (m_editor.confirm())
        refreshList();
    showPanel();
}

void KeywordRulePage::onPanelCancel()
{
    m_editor.cancel();
    showPanel();
}

void KeywordRulePage::onLocateClicked()
{
    // The search text is converted to GBK before the search, and a row below 1 means no rule was
    // found.
    const int row = locateKeywordRule(m_list, gbkText(m_searchBox->text()));
    if (row < 1) {
        showMessage(m_window, qtText(ruleTexts().notLocated));
        return;
    }
    m_view->scrollRowToTop(row);
}

void KeywordRulePage::onImportClicked()
{
    const std::optional<std::filesystem::path> file = m_files.chooseOpenFile(m_window, fileFilter());
    if (!file)
        return;
    // A file that reads validly both as UTF-8 and as GBK, the readings close: the merchant
    // chooses, shown the first rules both ways.
    const auto choose = [this](const EncodingQuestion& question) -> std::optional<RuleFileEncoding> {
        const RuleTexts& texts = ruleTexts();
        switch (askBetween(m_window, qtText(encodingQuestionText(question)), qtText(texts.readAsUtf8),
                           qtText(texts.readAsGbk), question.plausible == RuleFileEncoding::Utf8 ? 1 : 2)) {
        case 1:
            return RuleFileEncoding::Utf8;
        case 2:
            return RuleFileEncoding::Gbk;
        default:
            return std::nullopt;
        }
    };
    // The rules are imported straight into the page's list.
    const FileImport imported = importKeywordRulesFromFile(m_list, *file, choose);
    switch (imported.outcome) {
    case FileImport::Outcome::Unreadable:
        showMessage(m_window, qtText(ruleTexts().unreadableFile).arg(qtPath(*file)));
        return;
    case FileImport::Outcome::NotText:
        showMessage(m_window, qtText(ruleTexts().notTextFile));
        return;
    case FileImport::Outcome::NotReadable:
        showMessage(m_window, qtText(ruleTexts().notReadableEncoding));
        return;
    case FileImport::Outcome::Cancelled:
        return;
    case FileImport::Outcome::Imported:
        break;
    }
    // Only a completed import refreshes the list and reports its tally.
    refreshList();
    showMessage(m_window, qtText(importReport(imported.tally)));
}

void KeywordRulePage::onExportClicked()
{
    // When export is refused, its reason is shown and no file is chosen.
    if (const std::optional<std::string> refusal = exportRefusal(m_list)) {
        showMessage(m_window, qtText(*refusal));
        return;
    }
    const std::optional<std::filesystem::path> file =
        m_files.chooseSaveFile(m_window, qtText(suggestedExportFileName(systemLocalClock())), fileFilter());
    if (!file)
        return;
    if (!exportKeywordRulesToFile(m_list, *file, chosenFilePermissions(*file, m_programDir)))
        showMessage(m_window, qtText(ruleTexts().exportFailed).arg(qtPath(*file)));
    else if (const int leftOut = rowsLeftOutOfExport(m_list); leftOut > 0)
        showMessage(m_window, qtText(ruleTexts().exportLeftOut).arg(leftOut));
}

void KeywordRulePage::onRuleHelpClicked()
{
    // The help file is made sure of in the program folder first, then opened through the shell,
    // and a failure to open it is told to the user.
    const std::filesystem::path help = ensureRuleHelpFile(m_programDir);
    m_shell.shellRun(help, tellOpenFailure(m_window, help));
}

RandomReplyPage::RandomReplyPage(QWidget* window)
    : RulePage(window, kRandomReplyColumnCount, QStringLiteral("超级列表框_系统设置_随机回复"),
               QStringLiteral("规则不匹配右键菜单"), QStringLiteral("菜单_规则不匹配"),
               QStringLiteral("外形框_系统设置_新建随机回复")),
      m_replyBox(findUnit<QPlainTextEdit>(window, u"编辑框_系统设置_规则不匹配自动回复内容")),
      m_counter(findUnit<QLabel>(window, u"标签_系统设置_规则不匹配自动回复字符数"))
{
    // setupRandomReplyList.
    setUpList({{QStringLiteral("是否启用"), 60}, {QStringLiteral("序号"), 40}, {QStringLiteral("回复内容"), 550}});

    connect(findUnit<QAbstractButton>(window, u"按钮EX_系统设置_新建回复内容"), &QAbstractButton::clicked, this, [this] {
        m_editor.openNew();
        showPanel();
    });
    // Works like KeywordRulePage::onPanelOk: the list is refreshed only when confirm succeeds.
    connect(findUnit<QAbstractButton>(window, u"按钮_系统设置_新建回复内容_确定"), &QAbstractButton::clicked, this, [this] {
        if (m_editor.confirm())
            refreshList();
        showPanel();
    });
    connect(findUnit<QAbstractButton>(window, u"按钮_系统设置_新建回复内容_取消"), &QAbstractButton::clicked, this, [this] {
        m_editor.cancel();
        showPanel();
    });
    connect(m_replyBox, &QPlainTextEdit::textChanged, this, [this] {
        CheckedGbkText checked = checkedGbkText(m_replyBox->toPlainText());
        m_editor.replyChanged(std::move(checked.text), checked.unheld);
        correctBoxText(m_replyBox, m_editor.replyBox().text());
        // This page has one box and one counter, so the counter is redrawn directly.
        showCounter(m_counter, m_editor.replyBox().counter());
    });
    connectClearButton(QStringLiteral("按钮EX_系统设置_清空随机回复列表"));
    connect(findUnit<QAbstractButton>(window, u"按钮EX_系统设置_重置随机回复列表"), &QAbstractButton::clicked, this,
            &RandomReplyPage::onResetClicked);
    showPanel();
}

void RandomReplyPage::showPanel()
{
    // The panel follows the editor, as in KeywordRulePage::showPanel, but without a combo to keep
    // in step.
    m_panel->setVisible(m_editor.isShown());
    loadBoxText(m_replyBox, m_editor.replyBox());
    showCounter(m_counter, m_editor.replyBox().counter());
}

PendingInput RandomReplyPage::applyPendingInput()
{
    return m_editor.applyPendingInput();
}

void RandomReplyPage::openEdit()
{
    if (!m_editor.openEdit())
        return;
    showPanel();
    // Runs after showPanel, for the same reason as in KeywordRulePage::openEdit.
    showStoredText(m_replyBox, m_list, m_editor.editedRow(), kRandomReplyColumn);
}

void RandomReplyPage::onResetClicked()
{
    // Asked also when the list is empty.
    if (!askQuestion(m_window, qtText(ruleTexts().resetRandomQuestion)))
        return;
    // The list is reset only after the question has been confirmed, and the view is refreshed
    // after it.
    resetRandomReplies(m_list);
    refreshList();
}

} // namespace korvane

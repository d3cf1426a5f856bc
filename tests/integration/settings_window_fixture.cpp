/*
 * Sets up one account in a temporary home with a rule database made from the template, then drives
 * the settings window through the opener using simulated mouse, key and input-method events. The
 * constructor fills the shared AppState, so databaseFile() and the other path helpers work from
 * the first line of a test. Unit lookups go through frame(), which throws while no window is open,
 * so open() must come before any click or type. type() builds on click(), which reactivates the
 * settings window first, and then on typeKeys(). Each rule-database helper opens its own RuleStore
 * on databaseFile(), so it sees only what was last saved to disk.
 */
#include "settings_window_fixture.h"

#include "app_harness.h"
#include "common/text.h"
#include "platform/gui/skinned_window.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

namespace korvane::testing {

std::optional<std::filesystem::path> FakeFileChooser::chooseSaveFile(QWidget*, const QString& suggestedName,
                                                                     const QString& filter)
{
    // save is true here; each call is recorded, and the same preset answer comes back every time
    // until a test changes it.
    requests.push_back({true, suggestedName, filter});
    return answer;
}

std::optional<std::filesystem::path> FakeFileChooser::chooseOpenFile(QWidget*, const QString& filter)
{
    // An open request has no suggested name, so that field stays empty and only the filter is
    // recorded.
    requests.push_back({false, {}, filter});
    return answer;
}

SettingsWindowTest::SettingsWindowTest()
{
    const std::filesystem::path account = m_home.path() / "data" / "店主小李";
    // create_directories also creates the data and account folders above the log folder.
    std::filesystem::create_directories(account / "log");
    m_state.programDir.set(m_home.path());
    m_state.accountDir.set(account);
    m_state.logDir.set(account / "log");
    m_state.databasePath.set(account / "autoreply.db");
    m_state.setAccountName("店主小李");
    // The shop name is stored as GBK bytes; the window title test expects it shown decoded.
    m_state.shopName.set(gbk("小李的杂货铺"));
    EXPECT_TRUE(RuleStore::writeTemplate(databaseFile()));
}

SettingsWindowTest::~SettingsWindowTest()
{
    // Windows left open by a failed test go before the next test's.
    if (SettingsWindow* window = m_opener.current())
        window->window()->hide();
}

void SettingsWindowTest::writeSettings(const std::string& lines)
{
    // The caller's lines must carry their own "\r\n" endings, as every caller here does; the
    // section header is always written first.
    testing::writeFileBytes(iniFile(), "[system]\r\n" + lines);
}

void SettingsWindowTest::storeRules(const std::vector<KeywordRule>& keywordRules,
                                    const std::vector<RandomReply>& randomReplies)
{
    RuleStore store;
    // An ASSERT in a void helper returns only from this helper, so the calling test goes on after
    // a failure.
    ASSERT_TRUE(store.open(databaseFile()));
    ASSERT_TRUE(store.replaceAllRules(keywordRules, randomReplies));
}

std::vector<KeywordRule> SettingsWindowTest::storedKeywordRules()
{
    RuleStore store;
    // EXPECT rather than ASSERT, so a failed open is recorded and whatever readKeywordRules yields
    // is still returned.
    EXPECT_TRUE(store.open(databaseFile()));
    return store.readKeywordRules();
}

std::vector<RandomReply> SettingsWindowTest::storedRandomReplies()
{
    RuleStore store;
    EXPECT_TRUE(store.open(databaseFile()));
    return store.readRandomReplies();
}

SkinnedWindow* SettingsWindowTest::open()
{
    m_opener.open();
    // The opener may create no window, for example while the account folder is empty, and then
    // null is returned without waiting.
    if (!m_opener.current())
        return nullptr;
    SkinnedWindow* window = frame();
    // The window must be exposed before activateWindow can take effect, so activation waits for
    // this first.
    EXPECT_TRUE(waitForWindowExposed(window));
    window->activateWindow();
    EXPECT_TRUE(waitForWindowActive(window));
    return window;
}

SkinnedWindow* SettingsWindowTest::frame() const
{
    SettingsWindow* window = m_opener.current();
    // Throwing here makes a lookup on a closed window fail loudly instead of dereferencing null.
    if (!window)
        throw MissingUnitError("the settings window is not open");
    return window->window();
}

void SettingsWindowTest::click(const QString& name)
{
    click(unit(name));
}

void SettingsWindowTest::activate()
{
    // Without a window manager nobody gives the focus back to the window when a message box
    // closes; a user would click the window.
    SkinnedWindow* window = frame();
    // Only an inactive window is reactivated, so clicks on an already active window skip the wait.
    if (!window->isActiveWindow()) {
        window->activateWindow();
        EXPECT_TRUE(waitForWindowActive(window));
    }
}

void SettingsWindowTest::click(QWidget* widget)
{
    // A click on a hidden widget would reach no one, so the test stops here and names the widget.
    ASSERT_TRUE(widget->isVisible()) << widget->objectName().toStdString();
    // Widgets of other top-level windows (a menu, a message box) are clicked without pulling the
    // focus back to the settings window. A settings window must be open, since current() is
    // dereferenced here.
    if (widget->window() == m_opener.current()->window())
        activate();
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

void SettingsWindowTest::type(const QString& boxName, const QString& text)
{
    QWidget* box = unit(boxName);
    click(box);
    // Keys go to the focused widget, so the keys are sent only after the click has really given
    // the box the focus.
    ASSERT_TRUE(waitFor([&] { return box->hasFocus(); })) << boxName.toStdString();
    // Ctrl+A followed by Delete clears the old content, so the typed text replaces it rather than
    // being added to it.
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Delete);
    typeKeys(box, text);
}

void typeKeys(QWidget* box, const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar character = text[i];
        if (character == QLatin1Char('\n')) {
            QTest::keyClick(box, Qt::Key_Return);
        } else if (character.unicode() < 0x80) {
            QTest::keyClick(box, character.toLatin1());
        } else {
            // A character beyond the Basic Multilingual Plane (an emoji) comes as both its halves.
            const qsizetype length = character.isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            QInputMethodEvent commit;
            commit.setCommitString(text.mid(i, length));
            // Composite widgets take their text input through their focus proxy, so the commit
            // goes there when one is set.
            QCoreApplication::sendEvent(box->focusProxy() ? box->focusProxy() : box, &commit);
            i += length - 1;
        }
    }
}

void SettingsWindowTest::selectPage(int row)
{
    auto* pages = unit<QTreeWidget>(QStringLiteral("超级列表框EX_系统设置_左边"));
    // Pages are counted from 1: row 2 clicks the middle of top-level item 1.
    const QRect item = pages->visualItemRect(pages->topLevelItem(row - 1));
    QTest::mouseClick(pages->viewport(), Qt::LeftButton, {}, item.center());
}

QList<QStringList> SettingsWindowTest::rows(const QString& listName) const
{
    // Only the model's display text is read, one cell for each column; the header row is not
    // included.
    const QAbstractItemModel* model = unit<QTreeView>(listName)->model();
    QList<QStringList> shown;
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < model->columnCount(); ++column)
            cells << model->index(row, column).data().toString();
        shown << cells;
    }
    return shown;
}

QMenu* SettingsWindowTest::rightClickRow(const QString& listName, int row)
{
    auto* list = unit<QTreeView>(listName);
    // For row 2 this is the centre of model cell (1, 1). A row below 1 clicks 4 pixels above the
    // viewport's bottom edge, where no row is expected to be.
    const QPoint at = row >= 1 ? list->visualRect(list->model()->index(row - 1, 1)).center()
                               : QPoint(list->viewport()->width() / 2, list->viewport()->height() - 4);
    QTest::mouseClick(list->viewport(), Qt::RightButton, {}, at);
    // The mouse click alone does not give the list a context-menu event, so one is sent by hand at
    // the same point, with its global position.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(list->viewport(), &event);
    // The list pops its menu up while it handles the event, or not at all.
    for (QMenu* menu : frame()->findChildren<QMenu*>()) {
        // Only menus that are children of the settings window are searched, and the first visible
        // one is returned.
        if (menu->isVisible())
            return menu;
    }
    return nullptr;
}

QStringList SettingsWindowTest::visibleItems(QMenu* menu)
{
    QStringList texts;
    if (!menu)
        return texts;
    for (QAction* action : menu->actions()) {
        // Separators and hidden actions are left out, so only what a user could pick is listed.
        if (action->isVisible() && !action->isSeparator())
            texts << action->text();
    }
    return texts;
}

void SettingsWindowTest::chooseMenuItem(QMenu* menu, const QString& text)
{
    if (!menu) {
        // A missing menu is recorded as a failure without ending the test, so later checks still
        // run.
        ADD_FAILURE() << "no menu for " << text.toStdString();
        return;
    }
    for (QAction* action : menu->actions()) {
        // The first visible action whose text matches exactly is clicked.
        if (action->text() == text && action->isVisible()) {
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
            // Waiting for the menu to close keeps it from taking the next clicks meant for the
            // window.
            EXPECT_TRUE(waitFor([menu] { return !menu->isVisible(); }));
            return;
        }
    }
    ADD_FAILURE() << "no visible menu item " << text.toStdString();
    // The menu is closed after a failed search so that it does not catch the input of later steps.
    menu->hide();
}

void SettingsWindowTest::addKeywordRule(const QString& keyword, const QString& reply, int comboPosition)
{
    click(QStringLiteral("按钮EX_系统设置_新建关键词回复规则"));
    type(kKeywordBox, keyword);
    auto* combo = unit<QComboBox>(QStringLiteral("组合框_系统设置_回复规则_匹配类型"));
    // The match type is chosen by a 1-based position and set directly on the combo box instead of
    // by clicking.
    combo->setCurrentIndex(comboPosition - 1);
    type(kReplyBox, reply);
    click(QStringLiteral("按钮_系统设置_回复规则_确定"));
}

unsigned SettingsWindowTest::textColour(QWidget* label)
{
    // QRgb keeps alpha in the top byte; the mask drops it, so opaque red 0xFFFF0000 becomes
    // 0xFF0000.
    return label->palette().color(QPalette::WindowText).rgb() & 0xFFFFFFu;
}

} // namespace korvane::testing

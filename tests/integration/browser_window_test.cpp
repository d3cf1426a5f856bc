// The browser window as the user meets it: its units and texts, tabs, the title-bar menu and
// close rules, the exit question, the drop shadow, double click and the floating bar's button.
// With KORVANE_SCREENSHOT set, the window is also saved there once the chat page has loaded.
#include "app_harness.h"

#include "browser/gui/browser_window.h"
#include "browser/gui/qt_browser_bridge.h"
#include "common/text.h"
#include "platform/gui/feedback_label.h"
#include "platform/gui/qt_text.h"
#include "platform/gui/skinned_window.h"
#include "platform/gui/tab_button.h"
#include "platform/gui/window_kit.h"
#include "platform/gui/window_shadow.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTest>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <thread>

using namespace korvane;
using namespace korvane::testing;

// The tests below change the window's state, hooks, tab and size. SetUp puts the state, hooks and
// tab back before each test, so a test does not depend on the one run before it.
class BrowserWindowTest : public korvane::testing::SharedAppTest
{
protected:
    void SetUp() override
    {
        // Every test starts from the shown window in its normal state on the chat tab.
        window().setFloatingBarHooks(nullptr, nullptr);
        // showNormal clears a minimised or maximised state left behind, for instance by the
        // double-click or floating-bar tests. show then covers a window that the close tests left
        // hidden.
        frame()->showNormal();
        frame()->show();
        // Tab 1 is the chat tab. The tab, host and navigation-button checks below start from it
        // being selected.
        window().switchBrowserTab(1);
    }
    // Every unit lookup starts from this top-level skinned window.
    SkinnedWindow* frame() { return window().window(); }
    template<typename T>
    T* unit(const char* name)
    {
        // findUnit throws MissingUnitError for an unknown name, as the last check of the layout
        // test shows. A misspelt name therefore fails the test at once instead of handing back a
        // null pointer.
        return findUnit<T>(frame(), QString::fromUtf8(name));
    }
    QStringList actionTexts(QMenu* menu)
    {
        // Separators become "-", so a menu's whole layout, including where it is split, compares
        // as one QStringList.
        QStringList texts;
        for (QAction* action : menu->actions())
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return texts;
    }
};

TEST_F(BrowserWindowTest, UnitsStandWhereTheDescriptionPutsThem)
{
    EXPECT_EQ(frame()->objectName(), QStringLiteral("窗口EX_浏览器"));
    EXPECT_EQ(frame()->windowTitle(), QStringLiteral("未登录"));
    // The hosts below are sized from these numbers: they start under the 78-pixel header and fill
    // the rest, 680 − 78 = 602 high and 1220 wide.
    EXPECT_EQ(frame()->size(), QSize(1220, 680));
    EXPECT_TRUE(frame()->windowFlags() & Qt::FramelessWindowHint);

    // geometry() is relative to the unit's parent, so the radio buttons and edit boxes at x 0 to
    // 312, y 0 are placed inside the auto-refresh page at (240, 46), not in the frame. A null text
    // means no text is checked.
    struct Case {
        const char* name;
        QRect geometry;
        const char* text;
    };
    const Case cases[] = {
        {"图片框EX_浏览器_PDD头像", {16, 5, 32, 32}, nullptr},
        {"标签EX_浏览器_账号", {56, 9, 120, 24}, "未登录"},
        {"超级按钮EX_浏览器_客服平台", {224, 7, 150, 32}, "客服平台"},
        {"超级按钮EX_浏览器_商家后台", {374, 7, 150, 32}, "商家后台"},
        {"按钮EX_浏览器_后退", {16, 46, 32, 24}, nullptr},
        {"按钮EX_浏览器_前进", {56, 46, 32, 24}, nullptr},
        {"按钮EX_浏览器_刷新", {96, 46, 32, 24}, nullptr},
        {"选择框EX_浏览器_自动刷新", {144, 46, 88, 24}, "自动刷新"},
        {"选择夹EX_浏览器_自动刷新", {240, 46, 392, 24}, nullptr},
        {"单选框EX_浏览器_定时刷新", {0, 0, 80, 24}, "定时刷新"},
        {"编辑框EX_浏览器_定时刷新", {88, 0, 32, 24}, "10"},
        {"单选框EX_浏览器_随机刷新", {176, 0, 80, 24}, "随机刷新"},
        {"编辑框EX_浏览器_随机刷新", {264, 0, 32, 24}, "10"},
        {"编辑框EX_浏览器_随机刷新1", {312, 0, 32, 24}, "30"},
        {"图片框_客服平台", {0, 78, 1220, 602}, nullptr},
        {"图片框_商家后台", {0, 78, 1220, 602}, nullptr},
    };
    for (const Case& c : cases) {
        QWidget* u = unit<QWidget>(c.name);
        EXPECT_EQ(u->geometry(), c.geometry) << c.name;
        if (!c.text)
            continue;
        // Reading the generic "text" property works for labels, check boxes, radio buttons, edit
        // boxes and tab buttons alike without a cast. A widget without that property would give an
        // empty string.
        QString text = u->property("text").toString();
        EXPECT_EQ(text, QString::fromUtf8(c.text)) << c.name;
    }
    // Hidden until later: the auto-refresh options and the back-office host.
    EXPECT_FALSE(unit<QWidget>("选择框EX_浏览器_自动刷新")->isVisible());
    EXPECT_FALSE(unit<QWidget>("选择夹EX_浏览器_自动刷新")->isVisible());
    EXPECT_FALSE(unit<QWidget>("图片框_商家后台")->isVisible());
    // The chat host is visible because SetUp selected tab 1.
    EXPECT_TRUE(unit<QWidget>("图片框_客服平台")->isVisible());

    EXPECT_EQ(unit<QWidget>("按钮EX_浏览器_后退")->toolTip(), QStringLiteral("后退"));
    EXPECT_EQ(unit<QWidget>("按钮EX_浏览器_前进")->toolTip(), QStringLiteral("前进"));
    // The refresh button's tooltip names F5, which matches the shortcut of the page menu's refresh
    // action checked just below.
    EXPECT_EQ(unit<QWidget>("按钮EX_浏览器_刷新")->toolTip(), QStringLiteral("刷新（F5）"));

    EXPECT_EQ(actionTexts(unit<QMenu>("CEF右键菜单")),
              QStringList({QStringLiteral("后退"), QStringLiteral("前进"), QStringLiteral("刷新"), QStringLiteral("-"), QStringLiteral("撤销"),
                           QStringLiteral("剪切"), QStringLiteral("复制"), QStringLiteral("粘贴"), QStringLiteral("全选")}));
    EXPECT_EQ(unit<QAction>("菜单_页面_刷新")->shortcut(), QKeySequence(Qt::Key_F5));
    EXPECT_EQ(actionTexts(unit<QMenu>("更多")),
              QStringList({QStringLiteral("帮助"), QStringLiteral("系统设置"), QStringLiteral("退出")}));
    EXPECT_EQ(actionTexts(unit<QMenu>("菜单_更多_帮助")),
              QStringList({QStringLiteral("用户使用手册"), QStringLiteral("软件官网"), QStringLiteral("联系客服")}));
    EXPECT_FALSE(unit<QAction>("菜单_更多_系统设置")->isVisible());
    // The settings item is hidden by default. It is switched on and then off again here, because
    // SetUp does not reset it for later tests.
    window().setSettingsMenuVisible(true);
    EXPECT_TRUE(unit<QAction>("菜单_更多_系统设置")->isVisible());
    window().setSettingsMenuVisible(false);

    EXPECT_THROW(findUnit<QWidget>(frame(), QStringLiteral("按钮EX_不存在")), MissingUnitError);
}

TEST_F(BrowserWindowTest, TabsSwitchHostsColoursAndTheCurrentView)
{
    auto* chat = unit<TabButton>("超级按钮EX_浏览器_客服平台");
    auto* back = unit<TabButton>("超级按钮EX_浏览器_商家后台");
    EXPECT_TRUE(chat->isSelected());
    // A selected tab draws its text white (0xFFFFFF) and an unselected one grey (0x606060). The
    // colours swap with the selection below.
    EXPECT_EQ(chat->textColor(), QColor(0xFFFFFF));
    EXPECT_EQ(back->textColor(), QColor(0x606060));
    // The chat view stays current even while tab 2 shows an empty host, so later checks compare
    // against this handle.
    const BrowserHandle chatView = h().chatView();

    // Before the back office exists tab 2 shows an empty host; the chat view stays current.
    ASSERT_EQ(h().state().browserCount(), 1);
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_TRUE(back->isSelected());
    EXPECT_FALSE(chat->isSelected());
    EXPECT_EQ(back->textColor(), QColor(0xFFFFFF));
    EXPECT_EQ(chat->textColor(), QColor(0x606060));
    EXPECT_TRUE(unit<QWidget>("图片框_商家后台")->isVisible());
    EXPECT_FALSE(unit<QWidget>("图片框_客服平台")->isVisible());
    EXPECT_EQ(h().state().currentBrowser.load(), chatView);

    // Clicking the selected tab changes nothing, not even the navigation buttons.
    auto* backButton = unit<QWidget>("按钮EX_浏览器_后退");
    // The buttons are set by hand to back on and forward off. Clicking the already selected tab
    // must leave them alone. Switching to the chat tab afterwards recomputes both buttons from the
    // chat view's empty history, so both turn off.
    window().setNavigationButtons(true, false);
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_TRUE(backButton->isEnabled());

    QTest::mouseClick(chat, Qt::LeftButton);
    EXPECT_TRUE(chat->isSelected());
    EXPECT_TRUE(unit<QWidget>("图片框_客服平台")->isVisible());
    EXPECT_EQ(h().state().currentBrowser.load(), chatView);
    // The chat view has no history yet.
    EXPECT_FALSE(backButton->isEnabled());
    EXPECT_FALSE(unit<QWidget>("按钮EX_浏览器_前进")->isEnabled());
}

TEST_F(BrowserWindowTest, HostsFollowTheWindowSize)
{
    frame()->resize(1000, 500);
    // The hosts keep y = 78 and fill what is left: 500 − 78 = 422 high, 1000 wide. The view inside
    // resizes asynchronously, which is why it is awaited.
    EXPECT_EQ(unit<QWidget>("图片框_客服平台")->geometry(), QRect(0, 78, 1000, 422));
    EXPECT_EQ(unit<QWidget>("图片框_商家后台")->geometry(), QRect(0, 78, 1000, 422));
    EXPECT_TRUE(waitFor([&] { return h().view(h().chatView())->size() == QSize(1000, 422); }));
    // The size is put back by hand, because SetUp does not restore it.
    frame()->resize(1220, 680);
}

TEST_F(BrowserWindowTest, TitleBarCloseAsksBeforeTheFloatingBarExists)
{
    // A log folder is set and created so that a confirmed exit can write today's operation log.
    // The file's absence after Cancel then shows that cancelling logs nothing.
    h().state().logDir.set(h().home() / "log");
    std::filesystem::create_directories(h().home() / "log");
    // Exits are counted from the current total rather than from zero, so earlier tests' exits do
    // not matter.
    const size_t exits = h().exitCodes().size();
    {
        // Each answerer lives in its own block, so it records only the boxes raised inside that
        // block and answers them with the given button.
        MessageBoxAnswerer cancel(QMessageBox::Cancel);
        frame()->titleButton(4)->click();
        ASSERT_EQ(cancel.texts(), QStringList({QStringLiteral("确认要退出Korvane？")}));
        EXPECT_EQ(cancel.captions(), QStringList({QStringLiteral("信息：")}));
    }
    EXPECT_EQ(h().exitCodes().size(), exits);
    EXPECT_TRUE(frame()->isVisible());
    EXPECT_FALSE(std::filesystem::exists(h().app().operationLog().todayFile()));

    {
        MessageBoxAnswerer ok(QMessageBox::Ok);
        frame()->titleButton(4)->click();
        EXPECT_EQ(ok.texts().size(), 1);
    }
    ASSERT_EQ(h().exitCodes().size(), exits + 1);
    EXPECT_EQ(h().exitCodes().back(), 0);
    std::ifstream log(h().app().operationLog().todayFile(), std::ios::binary);
    // The whole file is read as raw bytes, because the expected line is compared in GBK encoding
    // with a CRLF ending. findText gives −1 when the text is absent.
    const std::string lines{std::istreambuf_iterator<char>(log), {}};
    EXPECT_NE(findText(lines, gbk("    退出    \r\n")), -1) << lines;

    // The 更多 menu's 退出 asks the same question.
    {
        MessageBoxAnswerer cancel(QMessageBox::Cancel);
        // The window stays after the recorded exit, so the menu path can be tried. Cancel must
        // keep the count at one more than before.
        unit<QAction>("菜单_更多_退出")->trigger();
        EXPECT_EQ(cancel.texts(), QStringList({QStringLiteral("确认要退出Korvane？")}));
    }
    EXPECT_EQ(h().exitCodes().size(), exits + 1);
}

TEST_F(BrowserWindowTest, TitleBarCloseOnlyHidesOnceTheFloatingBarExists)
{
    // A first hook that returns true makes the close button hide the window without asking.
    window().setFloatingBarHooks([] { return true; }, nullptr);
    MessageBoxAnswerer answerer(QMessageBox::Ok);
    frame()->titleButton(4)->click();
    // Queued calls are run before the checks, so a question or hide posted to the event loop would
    // already show up.
    ASSERT_TRUE(runQueuedCalls());
    EXPECT_TRUE(answerer.texts().isEmpty());
    EXPECT_FALSE(frame()->isVisible());
}

TEST_F(BrowserWindowTest, SystemCloseHidesAndIsRefused)
{
    MessageBoxAnswerer answerer(QMessageBox::Ok);
    // close() returns false because the close is refused. The window is hidden instead, and no
    // question is asked.
    EXPECT_FALSE(frame()->close());
    EXPECT_FALSE(frame()->isVisible());
    EXPECT_FALSE(frame()->close());  // on a hidden window nothing changes
    EXPECT_FALSE(frame()->isVisible());
    EXPECT_TRUE(answerer.texts().isEmpty());
}

TEST_F(BrowserWindowTest, ShadowFollowsItsWindow)
{
    WindowShadow* shadow = windowShadowOf(frame());
    ASSERT_NE(shadow, nullptr);
    EXPECT_TRUE(shadow->windowFlags() & Qt::WindowTransparentForInput);
    EXPECT_TRUE(shadow->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_TRUE(shadow->testAttribute(Qt::WA_ShowWithoutActivating));

    frame()->move(100, 100);
    // The shadow reaches 5 pixels past each edge. The window at (100, 100), sized 1220×680, gives
    // (95, 95, 1230, 690). Moving to x 110 gives 105. Resizing to 300×200 gives 310×210.
    ASSERT_TRUE(waitFor([&] { return shadow->isVisible() && shadow->geometry() == QRect(95, 95, 1230, 690); }))
        << shadow->geometry().x() << "," << shadow->geometry().y();
    frame()->move(110, 100);
    EXPECT_TRUE(waitFor([&] { return shadow->geometry().topLeft() == QPoint(105, 95); }));
    frame()->resize(300, 200);
    EXPECT_TRUE(waitFor([&] { return shadow->geometry() == QRect(105, 95, 310, 210); }));
    frame()->resize(1220, 680);

    // The shadow goes away while the window is minimised or maximised and comes back in the normal
    // state. Hiding the window hides the shadow at once, whereas every show is awaited.
    frame()->showMinimized();
    EXPECT_TRUE(waitFor([&] { return !shadow->isVisible(); }));
    frame()->showNormal();
    EXPECT_TRUE(waitFor([&] { return shadow->isVisible(); }));
    frame()->showMaximized();
    EXPECT_TRUE(waitFor([&] { return !shadow->isVisible(); }));
    frame()->showNormal();
    EXPECT_TRUE(waitFor([&] { return shadow->isVisible(); }));
    frame()->hide();
    EXPECT_FALSE(shadow->isVisible());
    frame()->show();
    EXPECT_TRUE(waitFor([&] { return shadow->isVisible(); }));

    // A second attach keeps the one shadow.
    EXPECT_TRUE(attachWindowShadow(frame()));
    EXPECT_EQ(frame()->findChildren<WindowShadow*>().size(), 1);
    EXPECT_EQ(windowShadowOf(frame()), shadow);
}

TEST_F(BrowserWindowTest, MenuButtonPopsUpMore)
{
    auto* more = unit<QMenu>("更多");
    frame()->titleButton(1)->click();
    EXPECT_TRUE(waitFor([&] { return more->isVisible(); }));
    // The menu is closed so that no open pop-up is left for later tests.
    more->hide();
}

TEST_F(BrowserWindowTest, PageMenuReplacesThePagesOwn)
{
    auto* menu = unit<QMenu>("CEF右键菜单");
    QWidget* page = h().view(h().chatView())->focusProxy();
    ASSERT_NE(page, nullptr);
    // The click goes to the view's focus proxy, the widget that takes the page's input. The point
    // (600, 300) lies well inside the chat view.
    QTest::mouseClick(page, Qt::RightButton, Qt::NoModifier, QPoint(600, 300));
    ASSERT_TRUE(waitFor([&] { return menu->isVisible(); }));
    // The chat view has no history: back and forward are off.
    EXPECT_FALSE(unit<QAction>("菜单_页面_后退")->isEnabled());
    EXPECT_FALSE(unit<QAction>("菜单_页面_前进")->isEnabled());
    EXPECT_TRUE(unit<QAction>("菜单_页面_刷新")->isEnabled());
    menu->hide();

    // 全选 acts on the page the menu was opened for.
    h().runScript(h().chatView(), QStringLiteral("window.getSelection().removeAllRanges(); 1"));
    // The selection was cleared first, so any selected text afterwards comes from the action.
    // Selecting a whole page can be slow, so the wait here is 5000 ms.
    unit<QAction>("菜单_页面_全选")->trigger();
    EXPECT_TRUE(waitFor([&] {
        return !h().runScript(h().chatView(), QStringLiteral("window.getSelection().toString()")).toString().isEmpty();
    }, 5000));
}

TEST_F(BrowserWindowTest, DoubleClickOnTheTitleBarMaximisesAndRestores)
{
    // The point (700, 20) lies in the header: above the hosts at y 78, right of the tab buttons
    // that end at x 524, and on no other unit.
    QTest::mouseDClick(frame(), Qt::LeftButton, Qt::NoModifier, QPoint(700, 20));
    EXPECT_TRUE(waitFor([&] { return frame()->isMaximized(); }));
    QTest::mouseDClick(frame(), Qt::LeftButton, Qt::NoModifier, QPoint(700, 20));
    EXPECT_TRUE(waitFor([&] { return !frame()->isMaximized(); }));
}

TEST_F(BrowserWindowTest, FloatingBarChatButtonBringsTheChatTabBack)
{
    // The window is put in every state the button must undo at once: tab 2 selected, minimised and
    // hidden.
    window().switchBrowserTab(2);
    frame()->showMinimized();
    frame()->hide();
    window().onBarChatButtonClicked();
    EXPECT_TRUE(frame()->isVisible());
    EXPECT_TRUE(window().isTabSelected(1));
    // Visibility and the tab change at once, but leaving the minimised state is awaited.
    EXPECT_TRUE(waitFor([&] { return !frame()->isMinimized(); }));
}

TEST_F(BrowserWindowTest, AccountLabelFeedbackRunsOnTheUserInterfaceThread)
{
    std::thread::id ranOn;
    int opened = 0;
    window().setFloatingBarHooks(nullptr, [&] {
        ranOn = std::this_thread::get_id();
        ++opened;
    });
    // The feedback is raised from another thread, and join makes sure the call has returned. The
    // hook must still run later on this test's thread, so the call is handed over rather than run
    // where it was raised.
    std::jthread watcher([&] { window().accountLabel()->raiseFeedback(); });
    watcher.join();
    ASSERT_TRUE(waitFor([&] { return opened == 1; }));
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST_F(BrowserWindowTest, HelpItemsGoThroughTheShell)
{
    const auto manual = h().home() / "用户使用手册.pdf";
    // The manual is removed first, so the first trigger finds no file and must call nothing.
    std::filesystem::remove(manual);
    const size_t before = h().shell().calls().size();
    unit<QAction>("菜单_更多_用户使用手册")->trigger();
    EXPECT_EQ(h().shell().calls().size(), before);  // no manual, nothing happens
    std::ofstream(manual) << "%PDF-1.4";
    unit<QAction>("菜单_更多_用户使用手册")->trigger();
    unit<QAction>("菜单_更多_软件官网")->trigger();
    unit<QAction>("菜单_更多_联系客服")->trigger();
    const auto calls = h().shell().calls();
    ASSERT_EQ(calls.size(), before + 3);
    EXPECT_EQ(calls[before], "run " + manual.string());
    // rfind with position 0 only matches at the start, so each check is a prefix test.
    EXPECT_EQ(calls[before + 1].rfind("open-address https://", 0), 0u);
    EXPECT_EQ(calls[before + 2].rfind("open-address https://", 0), 0u);

    // A desktop without a program for the manual: the user is told, with the file's path.
    h().shell().failOpening = true;
    // failOpening makes the shell report failure. It is reset right after the trigger so that
    // later tests see a working shell.
    MessageBoxAnswerer ok(QMessageBox::Ok);
    unit<QAction>("菜单_更多_用户使用手册")->trigger();
    h().shell().failOpening = false;
    ASSERT_EQ(ok.texts().size(), 1);
    EXPECT_TRUE(ok.texts()[0].contains(qtPath(manual))) << ok.texts()[0].toStdString();
}

TEST_F(BrowserWindowTest, RefreshOptionsReadInFull)
{
    // As the floating bar shows them, with 自动刷新 ticked and random refresh chosen.
    auto* check = unit<QCheckBox>("选择框EX_浏览器_自动刷新");
    auto* page = unit<QWidget>("选择夹EX_浏览器_自动刷新");
    {
        // The blockers stop toggled signals while the two boxes are set, so only their look
        // changes and no refresh handler runs. The signals come back when the block ends.
        const QSignalBlocker blockCheck(check);
        const QSignalBlocker blockRandom(unit<QRadioButton>("单选框EX_浏览器_随机刷新"));
        check->setChecked(true);
        unit<QRadioButton>("单选框EX_浏览器_随机刷新")->setChecked(true);
    }
    // Both units are hidden by default, so they are shown by hand and hidden again at the end.
    check->show();
    page->show();
    frame()->move(0, 0);
    // "10 - 30 分钟": no text runs under a minutes box.
    EXPECT_EQ(labelsNotReadInFull(frame()), QStringList());
    const QByteArray folder = qgetenv("KORVANE_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        // The 660×78 grab covers the header down to the hosts and past the options page, which
        // ends at x 240 + 392 = 632.
        const QPixmap header = frame()->grab(QRect(0, 0, 660, 78));
        const QString file = QString::fromLocal8Bit(folder) + QStringLiteral("/browser-refresh-options.png");
        EXPECT_TRUE(header.save(file));
    }
    check->hide();
    page->hide();
}

TEST_F(BrowserWindowTest, Screenshot)
{
    frame()->move(0, 0);
    frame()->setToolTip(QString());
    const QByteArray path = qgetenv("KORVANE_SCREENSHOT");
    // The picture waits for the page to be painted in the view.
    if (!path.isEmpty()) {
        EXPECT_TRUE(waitForPainted(h().view(h().chatView())));
    }
    const QImage image = frame()->grab().toImage();
    // grab() works in device pixels, so the expected size is scaled: 2440×1360 at a ratio of 2.
    EXPECT_EQ(image.size(), QSize(1220, 680) * frame()->devicePixelRatioF());
    if (!path.isEmpty()) {
        EXPECT_TRUE(image.save(QString::fromLocal8Bit(path)));
    }
}

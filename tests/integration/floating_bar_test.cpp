// The floating bar as the user meets it: its units, the tool window always on top, the creation
// steps waiting for the account, the right-click menu with its ticks and switches, expand and
// collapse, the data-update box, the help items and the exit question. No browser is needed.
#include "app_harness.h"

#include "browser/auto_refresh.h"
#include "common/text.h"
#include "core/account_storage.h"
#include "core/app_state.h"
#include "core/ini_file.h"
#include "core/operation_log.h"
#include "core/rule_database.h"
#include "core/settings_store.h"
#include "platform/gui/app_exit.h"
#include "platform/gui/qt_text.h"
#include "platform/gui/skinned_window.h"
#include "platform/gui/window_kit.h"
#include "platform/gui/window_shadow.h"
#include "support/fake_creation_ui.h"
#include "support/recording_shell.h"
#include "support/test_files.h"
#include "ui/floating_bar_logic.h"
#include "ui/gui/floating_bar.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

using namespace korvane;
using korvane::fakes::FakeCreationUi;
using namespace korvane::testing;
using korvane::fakes::RecordingShell;
using Calls = std::vector<std::string>;

namespace {

// Builds a real FloatingBar on real settings, log, database and account storage in a temporary
// program folder. Creation UI and shell are fakes. The bar's actions, the workers callback and
// FakeCreationUi all append names to m_calls, so a test can compare what ran and in what order.
class FloatingBarTest : public ::testing::Test
{
protected:
    FloatingBarTest()
    {
        // Paths built from the program folder, such as the manual's checked in
        // HelpItemsGoThroughTheShell, land in the temporary folder.
        m_state.programDir.set(m_home.path());
        // Exit requests are recorded instead of ending the test program; the destructor removes
        // the handler again.
        setExitHandlerForTesting([this](int code) { m_exitCodes.push_back(code); });
        FloatingBarActions actions;
        actions.openChatPage = [this] { m_calls.push_back("chat"); };
        actions.supplementReply = [this] { m_calls.push_back("companion"); };
        actions.openSettings = [this] { m_calls.push_back("settings"); };
        actions.openDebugWindow = [this] { m_calls.push_back("debug"); };
        m_bar = std::make_unique<FloatingBar>(m_state, m_logic, m_shell, std::move(actions));
    }
    ~FloatingBarTest() override
    {
        // The bar goes first and explicitly, while the exit handler it may call is still
        // installed.
        m_bar.reset();
        setExitHandlerForTesting(nullptr);
    }

    SkinnedWindow* frame() { return m_bar->window(); }
    template<typename T>
    T* unit(const char* name)
    {
        return findUnit<T>(frame(), QString::fromUtf8(name));
    }
    // Signs the account in and waits for the bar's set-up timer to have set it up.
    void setUpAccount()
    {
        m_state.setAccountName("店主小李");
        // An ASSERT in a void helper only returns from the helper. The test keeps running, and its
        // later expectations show the failure.
        ASSERT_TRUE(waitFor([&] { return m_logic.isCreated(); }));
    }
    // The log is read through ansiToUtf8, so that searches with UTF-8 literals match.
    std::string logText() { return ansiToUtf8(readFileBytes(m_log.todayFile())); }
    std::string systemIni(const char* key)
    {
        // The "(none)" default lets a test tell a missing key apart from one written as false.
        return readIniString(m_settings.filePath(), "system", key, "(none)");
    }
    // A right click on the frame, as the user makes it.
    void rightClick()
    {
        // Right of the name label (x 88 to 252) and above the expand button (y 39 to 67), so the
        // click lands on the frame's body rather than on a unit.
        const QPoint inside(280, 10);
        // Sent straight to the frame, so the menu opens synchronously, without a real pointer or
        // window manager.
        QContextMenuEvent event(QContextMenuEvent::Mouse, inside, frame()->mapToGlobal(inside));
        QCoreApplication::sendEvent(frame(), &event);
    }
    QAction* item(const char* name) { return unit<QAction>(name); }

    // Members are built in declaration order: each storage object is built after the ones it
    // takes, and m_bar is built last from the rest. m_bar is also destroyed first.
    TempDir m_home;
    AppState m_state;
    SettingsStore m_settings{m_state};
    OperationLog m_log{m_state};
    RuleDatabase m_database;
    AccountStorage m_account{m_state, m_database, m_log};
    Calls m_calls;
    FakeCreationUi m_ui{m_calls};
    FloatingBarLogic m_logic{m_account, m_settings, m_log, m_ui, [this] { m_calls.push_back("workers"); }};
    RecordingShell m_shell;
    std::vector<int> m_exitCodes;
    std::unique_ptr<FloatingBar> m_bar;
};

// Separators appear as "-", so one list comparison checks item texts and separator positions
// together.
QStringList actionTexts(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

} // namespace

TEST_F(FloatingBarTest, UnitsStandWhereTheDescriptionPutsThem)
{
    struct Place {
        const char* name;
        QRect rect;
    };
    const Place places[] = {
        {"图片框EX_主窗口_logo", {2, 2, 68, 68}},          {"标签EX_主窗口_用户名", {88, 8, 164, 22}},
        {"按钮EX_主窗口_客服平台", {74, 32, 58, 38}},      {"按钮EX_客服消息", {108, 32, 14, 14}},
        {"按钮EX_主窗口_补回复", {132, 32, 58, 38}},       {"图片框EX_NEW", {166, 32, 24, 10}},
        {"按钮EX_主窗口_系统设置", {190, 32, 58, 38}},     {"超级按钮EX_展开收起", {245, 39, 55, 28}},
        {"分组框EX_数据", {0, 72, 300, 276}},              {"选择框EX_主窗口_开启数据更新", {16, 8, 264, 30}},
        {"标签EX_主窗口_分割线", {16, 40, 264, 1}},
    };
    // geometry() is relative to each unit's parent, so each rectangle is checked against its own
    // parent rather than the frame.
    for (const Place& place : places)
        EXPECT_EQ(unit<QWidget>(place.name)->geometry(), place.rect) << place.name;
    // Collapsed, the frame's 72-pixel height ends exactly where the data group box begins at y 72.
    EXPECT_EQ(frame()->size(), QSize(300, 72));
    EXPECT_TRUE(frame()->isHidden());  // the shop watcher shows it
    EXPECT_TRUE(unit<QWidget>("按钮EX_客服消息")->isHidden());
    EXPECT_EQ(unit<QCheckBox>("选择框EX_主窗口_开启数据更新")->text(), QStringLiteral(" 开启数据更新（每5分钟更新一次）"));
    EXPECT_FALSE(unit<QCheckBox>("选择框EX_主窗口_开启数据更新")->isChecked());
    EXPECT_FALSE(unit<QLabel>("图片框EX_主窗口_logo")->pixmap().isNull());
    EXPECT_FALSE(unit<QLabel>("图片框EX_NEW")->pixmap().isNull());

    // The statistics titles in two columns, each with "--" below it.
    struct Statistic {
        const char* title;
        QPoint at;
    };
    const Statistic statistics[] = {
        {"3分钟回复率", {16, 48}},  {"5分钟回复率", {152, 48}},  {"今日咨询人数", {16, 104}}, {"待发货", {152, 104}},
        {"待签收", {16, 160}},      {"退款/售后", {152, 160}},   {"即将延迟发货", {16, 216}}, {"已延迟发货", {152, 216}},
    };
    for (const Statistic& statistic : statistics) {
        const QString name = QStringLiteral("标签EX_主窗口_") + QString::fromUtf8(statistic.title);
        auto* title = findUnit<QLabel>(frame(), name);
        auto* value = findUnit<QLabel>(frame(), name + QStringLiteral("_值"));
        EXPECT_EQ(title->text(), QString::fromUtf8(statistic.title));
        EXPECT_EQ(title->geometry(), QRect(statistic.at, QSize(128, 24)));
        EXPECT_EQ(value->text(), QStringLiteral("--"));
        // Each value label sits 24 pixels below its title, the title's own height.
        EXPECT_EQ(value->geometry(), QRect(statistic.at + QPoint(0, 24), QSize(128, 24)));
    }

    EXPECT_EQ(unit<QWidget>("按钮EX_主窗口_客服平台")->toolTip(), QStringLiteral("客服平台"));
    EXPECT_EQ(unit<QWidget>("按钮EX_主窗口_补回复")->toolTip(), QStringLiteral("补回复"));
    EXPECT_EQ(unit<QWidget>("按钮EX_主窗口_系统设置")->toolTip(), QStringLiteral("系统设置"));
    EXPECT_NE(windowShadowOf(frame()), nullptr);
}

TEST_F(FloatingBarTest, ToolWindowOnTopWithItsWindowClassAndOnlyACloseButton)
{
    const Qt::WindowFlags flags = frame()->windowFlags();
    // Window types are combinations of bits rather than single flags, so the type is compared as a
    // whole after masking.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);  // no taskbar button
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    ASSERT_NE(frame()->windowHandle(), nullptr);
    EXPECT_EQ(frame()->windowHandle()->objectName(), QStringLiteral("VellmartWindow"));
    // Title button 1 exists and button 2 does not: the close button is the only title button.
    EXPECT_NE(frame()->titleButton(1), nullptr);
    EXPECT_EQ(frame()->titleButton(2), nullptr);
}

TEST_F(FloatingBarTest, CreationStepsWaitForTheAccountAndRunOnce)
{
    // Without the account name the timer ticks and nothing is set up.
    QSignalSpy ticks(&m_bar->setupTimer(), &QTimer::timeout);
    // At least two timeouts show the timer keeps firing while no account name is set.
    ASSERT_TRUE(waitFor([&] { return ticks.count() >= 2; }));
    EXPECT_TRUE(m_bar->setupTimer().isActive());
    EXPECT_TRUE(m_calls.empty());
    EXPECT_TRUE(m_state.accountDir.get().empty());
    // Before the account is set up, the settings button and both menu items reach none of the
    // actions.
    QTest::mouseClick(unit<QAbstractButton>("按钮EX_主窗口_系统设置"), Qt::LeftButton);
    item("菜单_托盘_自动回复调试")->trigger();
    item("菜单_托盘_系统设置")->trigger();
    EXPECT_TRUE(m_calls.empty());  // the settings and debugging windows wait for the account

    setUpAccount();
    // The logic's workers callback runs before the creation UI's steps. All four happen in one go,
    // after the account name is set.
    EXPECT_EQ(m_calls, (Calls{"workers", "settingsItem", "refreshBox", "refresh 10 10 30 off timed"}));
    EXPECT_TRUE(std::filesystem::exists(m_state.databasePath.get()));
    EXPECT_NE(logText().find("登录"), std::string::npos);
    EXPECT_NE(logText().find("创建数据库成功"), std::string::npos);

    EXPECT_FALSE(m_bar->setupTimer().isActive());  // the timer has stopped: nothing runs twice
    EXPECT_EQ(m_calls.size(), 4u);
    m_calls.clear();
    QTest::mouseClick(unit<QAbstractButton>("按钮EX_主窗口_系统设置"), Qt::LeftButton);
    item("菜单_托盘_系统设置")->trigger();
    item("菜单_托盘_自动回复调试")->trigger();
    QTest::mouseClick(unit<QAbstractButton>("按钮EX_主窗口_客服平台"), Qt::LeftButton);
    QTest::mouseClick(unit<QAbstractButton>("按钮EX_主窗口_补回复"), Qt::LeftButton);
    // The settings button and the settings item both call openSettings, so "settings" appears
    // twice.
    EXPECT_EQ(m_calls, (Calls{"settings", "settings", "debug", "chat", "companion"}));
}

TEST_F(FloatingBarTest, MenuHoldsItsItemsInOrder)
{
    QMenu* menu = m_bar->menu();
    EXPECT_EQ(menu->objectName(), QStringLiteral("托盘菜单"));
    EXPECT_EQ(actionTexts(menu), (QStringList{QStringLiteral("保持窗口最前"), QStringLiteral("自动回复"), QStringLiteral("自动回复调试"), QStringLiteral("系统设置"),
                                            QStringLiteral("-"), QStringLiteral("帮助"), QStringLiteral("-"), QStringLiteral("退出")}));
    EXPECT_EQ(actionTexts(menu->actions()[1]->menu()),
              (QStringList{QStringLiteral("开启关键词回复"), QStringLiteral("开启随机回复"), QStringLiteral("开启延迟回复")}));
    EXPECT_EQ(actionTexts(menu->actions()[5]->menu()),
              (QStringList{QStringLiteral("用户使用手册"), QStringLiteral("软件官网"), QStringLiteral("联系客服")}));
}

TEST_F(FloatingBarTest, RightClickTicksTheMenuFromTheWindowAndTheFile)
{
    setUpAccount();
    frame()->show();
    rightClick();
    EXPECT_TRUE(m_bar->menu()->isVisible());
    // Keep-on-top starts ticked because the bar starts as an always-on-top window.
    EXPECT_TRUE(item("菜单_托盘_保持窗口最前")->isChecked());
    EXPECT_FALSE(item("菜单_托盘_开启关键词回复")->isChecked());
    // Hidden so that the next right click pops the menu up afresh and reads the ticks again.
    m_bar->menu()->hide();

    // Another writer (the settings window) changed the file: the next pop-up shows it.
    m_settings.write(Setting::KeywordsReply, true);
    m_settings.write(Setting::DelayReply, true);
    rightClick();
    EXPECT_TRUE(item("菜单_托盘_开启关键词回复")->isChecked());
    EXPECT_FALSE(item("菜单_托盘_开启随机回复")->isChecked());
    EXPECT_TRUE(item("菜单_托盘_开启延迟回复")->isChecked());
    m_bar->menu()->hide();
}

TEST_F(FloatingBarTest, ReplySwitchWritesTheOppositeOfItsTick)
{
    setUpAccount();
    const std::pair<const char*, const char*> switches[] = {
        {"菜单_托盘_开启关键词回复", "keywords-reply"},
        {"菜单_托盘_开启随机回复", "random-reply"},
        {"菜单_托盘_开启延迟回复", "delay-reply"},
    };
    for (const auto& [name, key] : switches) {
        rightClick();
        item(name)->trigger();
        // Triggering an unticked switch writes true. The next pop-up reads the file and ticks the
        // switch, and triggering it then writes false.
        EXPECT_EQ(systemIni(key), "true") << key;
        EXPECT_FALSE(item(name)->isChecked()) << "the tick stays until the next pop-up";
        rightClick();
        EXPECT_TRUE(item(name)->isChecked()) << key;
        item(name)->trigger();
        EXPECT_EQ(systemIni(key), "false") << key;
        m_bar->menu()->hide();
    }
}

TEST_F(FloatingBarTest, KeepOnTopSwitchesTheWindowOnlyAndKeepsItAToolWindow)
{
    setUpAccount();
    frame()->show();
    rightClick();
    item("菜单_托盘_保持窗口最前")->trigger();
    EXPECT_FALSE(m_bar->isAlwaysOnTop());
    EXPECT_FALSE(item("菜单_托盘_保持窗口最前")->isChecked());
    // The switch changes the native window's flags. The widget stays a tool window and stays
    // visible, whereas setWindowFlags on a shown widget would hide it.
    EXPECT_FALSE(frame()->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(frame()->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_TRUE(frame()->isVisible());

    rightClick();
    EXPECT_FALSE(item("菜单_托盘_保持窗口最前")->isChecked());
    item("菜单_托盘_保持窗口最前")->trigger();
    EXPECT_TRUE(m_bar->isAlwaysOnTop());
    EXPECT_TRUE(frame()->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    m_bar->menu()->hide();
    EXPECT_EQ(systemIni("keep-on-top"), "(none)");
    // The keep-on-top state lives only in the window: the settings file stays empty.
    EXPECT_EQ(readFileBytes(m_settings.filePath()), "");  // nothing is stored
}

TEST_F(FloatingBarTest, ExpandButtonShowsTheStatisticsAndCollapsesAgain)
{
    auto* expand = unit<QAbstractButton>("超级按钮EX_展开收起");
    frame()->show();
    const QPoint position = frame()->pos();
    QTest::mouseClick(expand, Qt::LeftButton);
    EXPECT_TRUE(m_bar->isExpanded());
    // Expanded height 348 is the bar's 72 plus the data group box's 276.
    EXPECT_EQ(frame()->size(), QSize(300, 348));
    EXPECT_TRUE(unit<QWidget>("分组框EX_数据")->isVisible());
    QTest::mouseClick(expand, Qt::LeftButton);
    EXPECT_FALSE(m_bar->isExpanded());
    EXPECT_EQ(frame()->size(), QSize(300, 72));
    EXPECT_FALSE(unit<QWidget>("分组框EX_数据")->isVisible());
    // Expanding and collapsing change only the height; the window's top-left corner stays put.
    EXPECT_EQ(frame()->pos(), position);
}

TEST_F(FloatingBarTest, DataUpdateBoxWritesItsKey)
{
    setUpAccount();
    auto* box = unit<QCheckBox>("选择框EX_主窗口_开启数据更新");
    // Each click writes the box's new state at once; no right click or save step is needed.
    box->click();
    EXPECT_EQ(systemIni("data-update"), "true");
    box->click();
    EXPECT_EQ(systemIni("data-update"), "false");
}

TEST_F(FloatingBarTest, HelpItemsGoThroughTheShell)
{
    item("菜单_托盘_用户使用手册")->trigger();
    item("菜单_托盘_软件官网")->trigger();
    item("菜单_托盘_联系客服")->trigger();
    const auto calls = m_shell.calls();
    ASSERT_EQ(calls.size(), 3u);
    // The manual is run from the program folder, which the fixture pointed at the temporary
    // directory.
    EXPECT_EQ(calls[0], "run " + (m_home.path() / "用户使用手册.pdf").string());
    EXPECT_EQ(calls[1], "open-address https://korvane.example/");
    EXPECT_EQ(calls[2], "open-address https://korvane.example/contact");

    // A desktop without a program for the manual: the user is told, with the file's path.
    m_shell.failOpening = true;
    // The answerer must exist before the trigger, because the message box blocks inside the
    // trigger until it is answered.
    MessageBoxAnswerer ok(QMessageBox::Ok);
    item("菜单_托盘_用户使用手册")->trigger();
    ASSERT_EQ(ok.texts().size(), 1);
    // qtPath gives the path in the form the message text uses, so the substring check can match.
    EXPECT_TRUE(ok.texts()[0].contains(qtPath(m_home.path() / "用户使用手册.pdf"))) << ok.texts()[0].toStdString();
}

TEST_F(FloatingBarTest, ExitQuestionFromTheCloseButtonAndTheMenu)
{
    setUpAccount();
    frame()->show();
    {
        // The scope ends the answerer before the checks, so a later box could not be answered by
        // it by mistake.
        MessageBoxAnswerer cancel(QMessageBox::Cancel);
        frame()->titleButton(1)->click();
        EXPECT_EQ(cancel.captions(), QStringList{QStringLiteral("信息：")});
        EXPECT_EQ(cancel.texts(), QStringList{QStringLiteral("确认要退出Korvane？")});
    }
    // Cancel leaves everything as it was: no exit request, the window still shown, and no exit
    // line in the log.
    EXPECT_TRUE(m_exitCodes.empty());
    EXPECT_TRUE(frame()->isVisible());
    EXPECT_EQ(logText().find("退出"), std::string::npos);

    {
        MessageBoxAnswerer ok(QMessageBox::Ok);
        item("菜单_托盘_退出")->trigger();
    }
    EXPECT_EQ(m_exitCodes, std::vector<int>{0});
    const std::string log = logText();
    ASSERT_NE(log.find("    退出    \r\n"), std::string::npos);
    // find and rfind agree only when "退出" occurs once in the whole log.
    EXPECT_EQ(log.find("退出"), log.rfind("退出"));  // exactly one line
}

TEST_F(FloatingBarTest, SystemCloseIsRefusedAndAMinimisedBarIsRestored)
{
    frame()->show();
    // close() returns false because the bar refuses the close event, and the window stays shown.
    EXPECT_FALSE(frame()->close());
    EXPECT_TRUE(frame()->isVisible());

    frame()->showMinimized();
    ASSERT_TRUE(waitFor([&] { return frame()->isMinimized(); }));
    // bringToFront restores a minimised bar; the wait allows for the window system to apply the
    // change.
    bringToFront(frame());
    EXPECT_TRUE(waitFor([&] { return !frame()->isMinimized(); }));
}

TEST_F(FloatingBarTest, BadgeShowsTodaysCount)
{
    auto* badge = unit<QAbstractButton>("按钮EX_客服消息");
    const struct {
        int count;
        const char* text;
        int width;
        bool shown;
    } steps[] = {{3, "3", 14, true}, {12, "12", 24, true}, {150, "99", 24, true}, {0, "99", 24, false}, {7, "7", 14, true}};
    for (const auto& step : steps) {
        m_bar->showTodayCount(step.count);
        EXPECT_EQ(badge->text(), QString::fromUtf8(step.text)) << step.count;
        EXPECT_EQ(badge->size(), QSize(step.width, 14)) << step.count;
        EXPECT_EQ(!badge->isHidden(), step.shown) << step.count;
        EXPECT_EQ(badge->pos(), QPoint(108, 32)) << step.count;
    }
}

TEST_F(FloatingBarTest, DraggedByItsBody)
{
    frame()->show();
    const QPoint start = frame()->pos();
    auto* name = unit<QWidget>("标签EX_主窗口_用户名");
    QTest::mousePress(name, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QTest::mouseMove(name, QPoint(40, 30));
    QTest::mouseRelease(name, Qt::LeftButton, Qt::NoModifier, QPoint(40, 30));
    // Pressing at 10,10 and releasing at 40,30 moves the frame by the pointer's travel, 30 right
    // and 20 down.
    EXPECT_EQ(frame()->pos(), start + QPoint(30, 20));
}

TEST_F(FloatingBarTest, Screenshot)
{
    m_bar->setShopName(QStringLiteral("小李的杂货铺"));
    m_bar->showTodayCount(3);
    frame()->show();
    m_bar->toggleExpanded();
    const QImage image = frame()->grab().toImage();
    // grab() returns device pixels, so the expanded 300×348 size is scaled by the device pixel
    // ratio.
    EXPECT_EQ(image.size(), QSize(300, 348) * frame()->devicePixelRatioF());
    const QByteArray path = qgetenv("KORVANE_BAR_SCREENSHOT");
    // The image is saved only when KORVANE_BAR_SCREENSHOT names a file; otherwise only its size is
    // checked.
    if (!path.isEmpty()) {
        EXPECT_TRUE(image.save(QString::fromLocal8Bit(path)));
    }
}

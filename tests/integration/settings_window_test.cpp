// The settings window on the X server: opening, the settings it shows and writes, its pages,
// the emoji choice, the miss log and the run log, and how the program opens it.
// With KORVANE_SCREENSHOT_DIR set, the four pages are also saved there.
#include "settings_window_fixture.h"

#include "app/gui/korvane_app.h"
#include "app_harness.h"
#include "browser/gui/browser_window.h"
#include "common/text.h"
#include "core/settings_store.h"
#include "platform/gui/qt_text.h"
#include "platform/gui/skinned_window.h"
#include "platform/gui/window_shadow.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTest>
#include <QTreeWidget>

#include <sqlite3.h>

using namespace korvane;
using namespace korvane::testing;

namespace {

bool isChecked(QAbstractButton* button)
{
    return button->isChecked();
}

// The emoji numbers of an icon list, in its order.
std::vector<int> emojiNumbers(QListWidget* list)
{
    std::vector<int> numbers;
    for (int i = 0; i < list->count(); ++i)
        numbers.push_back(list->item(i)->data(Qt::UserRole).toInt());
    return numbers;
}

void doubleClickEmoji(QListWidget* list, int index)
{
    // As the window system delivers a double click to a widget: press, release, double click,
    // release.
    const QPoint at = list->visualItemRect(list->item(index)).center();
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
}

} // namespace

TEST_F(SettingsWindowTest, EmptySettingsShowTheDefaultsAndTheDescribedLayout)
{
    SkinnedWindow* window = open();
    ASSERT_NE(window, nullptr);
    // The same 850 by 460 size is checked again on the screenshots of every page.
    EXPECT_EQ(window->size(), QSize(850, 460));
    EXPECT_EQ(window->windowTitle(), u(u"小李的杂货铺 - 系统设置"));
    ASSERT_NE(windowShadowOf(window), nullptr);
    // With no third title button, index 2 is the close button that
    // CancelAndTitleBarCloseWriteNothing clicks.
    EXPECT_EQ(window->titleButton(3), nullptr);  // minimise and close, no maximise

    for (const char16_t* off : {u"选择框EX_系统设置_关键词回复", u"选择框EX_系统设置_随机回复", u"选择框EX_系统设置_延迟回复",
                                u"选择框EX_系统设置_尾部随机字符", u"选择框EX_系统设置_关键词_尾部随机字符"})
        EXPECT_FALSE(isChecked(unit<QAbstractButton>(u(off)))) << QString::fromUtf16(off).toStdString();
    EXPECT_TRUE(isChecked(unit<QAbstractButton>(u(u"单选框EX_随机文本"))));
    EXPECT_FALSE(isChecked(unit<QAbstractButton>(u(u"单选框EX_随机表情"))));
    EXPECT_TRUE(unit(u(u"分组框EX_随机表情"))->isHidden());
    EXPECT_TRUE(isChecked(unit<QAbstractButton>(u(u"单选框EX_手机端模式"))));
    EXPECT_EQ(unit<QLineEdit>(u(u"编辑框_系统设置_回复规则_延迟回复时间"))->text(), u(u"120"));
    // The tail-character box for random replies stays disabled while random replies are off;
    // OkWritesTheSettingsInOrderAndTheListsAsOneSave shows it enabled once that switch is turned
    // on.
    EXPECT_FALSE(unit(u(u"选择框EX_系统设置_尾部随机字符"))->isEnabled());
    EXPECT_TRUE(unit(u(u"选择框EX_系统设置_关键词_尾部随机字符"))->isEnabled());

    // The template's eight replies, no keyword rules, every emoji enabled in number order.
    EXPECT_TRUE(rows(u(u"超级列表框_系统设置_关键词回复")).isEmpty());
    const auto replies = rows(u(u"超级列表框_系统设置_随机回复"));
    ASSERT_EQ(replies.size(), 8);
    EXPECT_EQ(replies[0].mid(0, 2), (QStringList{u(u"启用"), u(u"1")}));
    // All 59 emoji start out enabled; EmojiMovesAndTheLastEnabledOneStays disables 2 to 59 to
    // leave only one.
    EXPECT_EQ(emojiNumbers(unit<QListWidget>(u(u"图标列表框EX_随机表情左"))).size(), 59u);
    EXPECT_EQ(unit<QListWidget>(u(u"图标列表框EX_随机表情右"))->count(), 0);

    // The page list and the units at their described places (window coordinates).
    auto* pages = unit<QTreeWidget>(u(u"超级列表框EX_系统设置_左边"));
    ASSERT_EQ(pages->topLevelItemCount(), 4);
    EXPECT_EQ(pages->topLevelItem(3)->text(0), u(u"关键词失败日志"));
    EXPECT_EQ(pages->currentItem(), pages->topLevelItem(0));
    struct Place {
        const char16_t* name;
        QRect rect;
    };
    for (const Place& place : {
             // Units on the right panel are given as the panel's page-1 origin (144, 36) plus
             // their offset. The panel is 1612 high, far taller than the window, and pages move it
             // up instead of switching widgets.
             Place{u"超级列表框EX_系统设置_左边", {0, 36, 144, 380}},
             Place{u"分组框EX_系统设置_右边", {144, 36, 706, 1612}},
             Place{u"分组框EX_底背", {0, 416, 850, 44}},
             Place{u"图片框EX_匹配类型帮助动画", {0, 35, 849, 424}},
             Place{u"选择框EX_系统设置_关键词_尾部随机字符", {144 + 184, 36 + 8, 150, 24}},
             Place{u"超级列表框_系统设置_关键词回复", {144 + 24, 36 + 84, 656, 280}},
             Place{u"外形框_系统设置_新建关键词回复", {144 + 24, 36 + 84, 656, 280}},
             Place{u"超级列表框_系统设置_随机回复", {144 + 24, 36 + 460, 656, 264}},
             Place{u"分组框EX_随机表情", {144 + 24, 36 + 420, 656, 330}},
             Place{u"图标列表框EX_随机表情右", {144 + 24 + 336, 36 + 421, 320, 328}},
             Place{u"编辑框_系统设置_回复规则_延迟回复时间", {144 + 108, 36 + 836, 40, 30}},
             Place{u"按钮EX_系统设置_自动回复调试工具", {144 + 496, 36 + 1220, 126, 30}},
             Place{u"编辑框_系统设置_回复规则_匹配失败日志", {144 + 24, 36 + 1260, 656, 312}},
             Place{u"单选框EX_PC端模式", {24 + 184, 416 + 10, 92, 24}},
             Place{u"按钮EX_确定", {648, 416 + 7, 80, 30}},
             Place{u"按钮EX_取消", {744, 416 + 7, 80, 30}},
         }) {
        QWidget* widget = unit(u(place.name));
        // mapTo gives window coordinates even for units that the panel has moved outside the
        // visible area.
        EXPECT_EQ(QRect(widget->mapTo(window, QPoint(0, 0)), widget->size()), place.rect)
            << QString::fromUtf16(place.name).toStdString();
    }
    const auto header = [&](const char16_t* list, int column) {
        // The header text comes from the model's horizontal header data, not from the view's
        // widgets.
        return unit<QTreeView>(u(list))->model()->headerData(column, Qt::Horizontal).toString();
    };
    EXPECT_EQ(header(u"超级列表框_系统设置_关键词回复", 4), u(u"回复内容"));
    EXPECT_EQ(unit<QTreeView>(u(u"超级列表框_系统设置_关键词回复"))->columnWidth(3), 150);
    EXPECT_EQ(header(u"超级列表框_系统设置_随机回复", 2), u(u"回复内容"));
    EXPECT_EQ(unit<QTreeView>(u(u"超级列表框_系统设置_随机回复"))->columnWidth(2), 550);

    EXPECT_EQ(unit(u(u"图片框EX_回复规则帮助文档"))->toolTip(), u(u"规则帮助"));
    EXPECT_EQ(unit(u(u"图标列表框EX_随机表情左"))->toolTip(), u(u"双击禁用"));
    EXPECT_EQ(unit(u(u"图标列表框EX_随机表情右"))->toolTip(), u(u"双击启用"));
    EXPECT_EQ(unit(u(u"单选框EX_手机端模式"))->toolTip(), u(u"使用手机端接口回复买家消息"));
    EXPECT_EQ(unit(u(u"单选框EX_PC端模式"))->toolTip(), u(u"使用PC端接口回复买家消息"));
}

TEST_F(SettingsWindowTest, OkWritesTheSettingsInOrderAndTheListsAsOneSave)
{
    // Three keys are already in the file: their lines keep their places, and random-reply changes
    // from false to true in place.
    writeSettings("random-reply=false\r\nrandom-character=true\r\nrandom-reply-expression=3,1\r\n");
    open();
    auto* randomCharacter = unit<QAbstractButton>(u(u"选择框EX_系统设置_尾部随机字符"));
    EXPECT_TRUE(randomCharacter->isChecked());
    EXPECT_FALSE(randomCharacter->isEnabled());
    // The stored order "3,1" is shown sorted, and because it is not edited it is written back as
    // "3,1".
    EXPECT_EQ(emojiNumbers(unit<QListWidget>(u(u"图标列表框EX_随机表情右"))), (std::vector<int>{1, 3}));

    click(u(u"选择框EX_系统设置_关键词回复"));
    addKeywordRule(u(u"你好"), u(u"在的"));
    addKeywordRule(u(u"发货"), u(u"今天发"), 3);
    selectPage(2);
    click(u(u"选择框EX_系统设置_随机回复"));
    EXPECT_TRUE(randomCharacter->isEnabled());
    EXPECT_TRUE(randomCharacter->isChecked());
    click(u(u"单选框EX_随机表情"));
    selectPage(3);
    click(u(u"选择框EX_系统设置_延迟回复"));
    type(u(u"编辑框_系统设置_回复规则_延迟回复时间"), u(u"90"));
    click(u(u"单选框EX_PC端模式"));
    click(u(u"按钮EX_确定"));

    EXPECT_EQ(m_opener.current(), nullptr);
    // Lines for keys that were not in the file follow the existing ones, in the order fixed by
    // this expected text.
    EXPECT_EQ(readFileBytes(iniFile()),
              "[system]\r\n"
              "random-reply=true\r\n"
              "random-character=true\r\n"
              "random-reply-expression=3,1\r\n"
              "keywords-reply=true\r\n"
              "random-reply-text=false\r\n"
              "delay-reply=true\r\n"
              "mobile-mode=false\r\n"
              "delay-reply-time=90\r\n");
    const auto rules = storedKeywordRules();
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_EQ(rules[0].keyword, gbk("你好"));
    EXPECT_EQ(rules[0].matchType, "1");
    EXPECT_EQ(rules[0].enabled, "1");
    EXPECT_EQ(rules[1].keyword, gbk("发货"));
    EXPECT_EQ(rules[1].matchType, "2");
    // The template's eight random replies are written back in the same save as the new keyword
    // rules.
    EXPECT_EQ(storedRandomReplies().size(), 8u);
}

// The floating bar's menu switches replies while the window is open; "确定" writes what was
// changed in the window and leaves the bar's switches as the bar set them.
TEST_F(SettingsWindowTest, OkKeepsTheReplySwitchesTheFloatingBarChanged)
{
    writeSettings("keywords-reply=true\r\nrandom-reply=true\r\ndelay-reply=false\r\n");
    open();
    EXPECT_TRUE(unit<QAbstractButton>(u(u"选择框EX_系统设置_关键词回复"))->isChecked());

    // What the bar's menu items write (开启关键词回复 and 开启随机回复 off, 开启延迟回复 on).
    const SettingsStore bar(m_state);
    // These writes go to the file while the window is open, as the floating bar's menu items would
    // make them.
    ASSERT_TRUE(bar.write(Setting::KeywordsReply, false));
    ASSERT_TRUE(bar.write(Setting::RandomReply, false));
    ASSERT_TRUE(bar.write(Setting::DelayReply, true));

    // Only this switch is changed in the window, so only it may overwrite what the file now holds.
    click(u(u"选择框EX_系统设置_关键词_尾部随机字符"));
    click(u(u"按钮EX_确定"));
    EXPECT_EQ(m_opener.current(), nullptr);
    const SettingsStore stored(m_state);
    EXPECT_FALSE(stored.readSwitch(Setting::KeywordsReply));
    EXPECT_FALSE(stored.readSwitch(Setting::RandomReply));
    EXPECT_TRUE(stored.readSwitch(Setting::DelayReply));
    EXPECT_TRUE(stored.readSwitch(Setting::KeywordRandomCharacter));
}

// An account folder that cannot be written any more (here: it is gone): the user is told which
// folder and that trying again cannot help; the window stays open with the edits.
TEST_F(SettingsWindowTest, SaveInAFolderThatCannotBeWrittenSaysWhy)
{
    open();
    addKeywordRule(u(u"发货"), u(u"今天发"));
    const std::filesystem::path folder = m_state.accountDir.get();
    // The folder is removed after the window has opened, so loading worked and only the save can
    // fail.
    std::filesystem::remove_all(folder);
    // The answerer closes the expected message box with OK and keeps its text for the check below.
    MessageBoxAnswerer ok(QMessageBox::Ok);
    click(u(u"按钮EX_确定"));
    EXPECT_EQ(ok.texts(), QStringList{u(u"回复规则保存失败：文件夹“") + qtPath(folder)
                                      + u(u"”不能写入，再试也无法保存。请检查这个文件夹的权限和磁盘空间。")});
    ASSERT_NE(m_opener.current(), nullptr);
    EXPECT_EQ(rows(u(u"超级列表框_系统设置_关键词回复")).size(), 1);
    // Cancel closes the window, so the fixture's destructor does not have to hide it.
    click(u(u"按钮EX_取消"));
}

TEST_F(SettingsWindowTest, CancelAndTitleBarCloseWriteNothing)
{
    // The comment line must survive byte for byte, since neither Cancel nor the title-bar close
    // may write the file.
    writeSettings("keywords-reply=true\r\n; kept as it is\r\ndelay-reply-time=150\r\n");
    storeRules({{0, "1", "0", gbk("退货"), gbk("七天无理由")}}, {{0, "1", gbk("稍等")}});
    const std::string ini = readFileBytes(iniFile());
    const std::string database = readFileBytes(databaseFile());

    // Both ways of closing are tried with the same edits: a new rule, a deleted row, the emoji
    // choice and one disabled emoji.
    for (const bool titleBar : {false, true}) {
        SkinnedWindow* window = open();
        click(u(u"选择框EX_系统设置_关键词回复"));
        addKeywordRule(u(u"新的"), u(u"回复"));
        // Row 1 is the first shown row, so one row is deleted from a list that held two.
        QMenu* menu = rightClickRow(u(u"超级列表框_系统设置_关键词回复"), 1);
        ASSERT_NE(menu, nullptr);
        chooseMenuItem(menu, u(u"删除"));
        selectPage(2);
        click(u(u"单选框EX_随机表情"));
        // Index 0 of the left list is an enabled emoji; double-clicking it moves it to the
        // disabled list.
        doubleClickEmoji(unit<QListWidget>(u(u"图标列表框EX_随机表情左")), 0);
        if (titleBar)
            click(window->titleButton(2));
        else
            click(u(u"按钮EX_取消"));
        EXPECT_EQ(m_opener.current(), nullptr);
        EXPECT_EQ(readFileBytes(iniFile()), ini);
        EXPECT_EQ(readFileBytes(databaseFile()), database);
    }
    // Each opening starts again from what is stored.
    open();
    EXPECT_EQ(rows(u(u"超级列表框_系统设置_关键词回复")).size(), 1);
    EXPECT_EQ(unit<QLineEdit>(u(u"编辑框_系统设置_回复规则_延迟回复时间"))->text(), u(u"150"));
}

TEST_F(SettingsWindowTest, OpeningAgainBringsTheSameWindowBack)
{
    SkinnedWindow* window = open();
    addKeywordRule(u(u"未保存"), u(u"编辑"));
    SettingsWindow* first = m_opener.current();
    // The window is minimised with an unsaved rule in it; opening again must restore that same
    // object, not build a new one.
    window->showMinimized();
    ASSERT_TRUE(waitFor([&] { return window->isMinimized(); }));
    m_opener.open();
    EXPECT_EQ(m_opener.current(), first);
    EXPECT_TRUE(waitFor([&] { return !window->isMinimized(); }));
    EXPECT_EQ(rows(u(u"超级列表框_系统设置_关键词回复")).size(), 1);  // unsaved edits stay
}

TEST_F(SettingsWindowTest, PagesMoveThePanelAndTheSecondsBoxIsCorrected)
{
    open();
    QWidget* panel = unit(u(u"分组框EX_系统设置_右边"));
    // Page 1 puts the panel at 36 and page 2 at -344, 380 higher. Pages 3 and 4 are each 416
    // higher again, at -760 and -1176. The pages are visited out of order to show that the
    // position depends only on the page chosen.
    for (const auto& [row, top] : {std::pair{3, -760}, std::pair{2, -344}, std::pair{4, -1176}, std::pair{1, 36}}) {
        selectPage(row);
        EXPECT_EQ(panel->y(), top) << "page " << row;
    }
    selectPage(3);
    auto* seconds = unit<QLineEdit>(u(u"编辑框_系统设置_回复规则_延迟回复时间"));
    // The seconds are held between 60 and 180: 30 becomes 60, 500 becomes 180, text that is not a
    // number becomes 60, and 90 stays.
    for (const auto& [typed, shown] : {std::pair{u"30", u"60"}, std::pair{u"500", u"180"}, std::pair{u"abc", u"60"},
                                       std::pair{u"90", u"90"}}) {
        type(seconds->objectName(), u(typed));
        // The box shows what was typed until the focus leaves it; the correction happens only
        // then.
        EXPECT_EQ(seconds->text(), u(typed));
        click(u(u"选择框EX_系统设置_延迟回复"));  // the focus moves away
        EXPECT_EQ(seconds->text(), u(shown)) << QString::fromUtf16(typed).toStdString();
    }
}

TEST_F(SettingsWindowTest, EmojiMovesAndTheLastEnabledOneStays)
{
    std::string expression;
    // This builds "2,3,...,59", which disables every emoji except number 1.
    for (int n = 2; n <= 59; ++n)
        expression += (n > 2 ? "," : "") + std::to_string(n);
    writeSettings("random-reply-text=false\r\nrandom-reply-expression=" + expression + "\r\n");
    open();
    selectPage(2);
    EXPECT_TRUE(unit(u(u"分组框EX_随机表情"))->isVisible());
    auto* enabled = unit<QListWidget>(u(u"图标列表框EX_随机表情左"));
    auto* disabled = unit<QListWidget>(u(u"图标列表框EX_随机表情右"));
    ASSERT_EQ(emojiNumbers(enabled), (std::vector<int>{1}));
    {
        MessageBoxAnswerer ok(QMessageBox::Ok);
        // Disabling the last enabled emoji is refused with a message, and the lists stay as they
        // were.
        doubleClickEmoji(enabled, 0);
        EXPECT_EQ(ok.texts(), QStringList{u(u"对不起,随机表情不能全部禁用!")});
        EXPECT_EQ(ok.captions(), QStringList{u(u"信息：")});
    }
    EXPECT_EQ(emojiNumbers(enabled), (std::vector<int>{1}));
    // The disabled list is shown in number order 2, 3, 4, 5, ..., so index 3 is emoji 5; once 5 is
    // enabled, emoji 1 may be disabled.
    doubleClickEmoji(disabled, 3);  // emoji 5
    doubleClickEmoji(enabled, 0);   // emoji 1
    EXPECT_EQ(emojiNumbers(enabled), (std::vector<int>{5}));
    EXPECT_EQ(disabled->count(), 58);
    // A newly disabled emoji is added at the end of the disabled list, not in its number place.
    EXPECT_EQ(emojiNumbers(disabled).back(), 1);

    click(u(u"单选框EX_随机文本"));
    EXPECT_FALSE(unit(u(u"分组框EX_随机表情"))->isVisible());
    click(u(u"按钮EX_确定"));
    SettingsStore settings(m_state);
    EXPECT_TRUE(settings.isEmojiDisabled(1));
    EXPECT_FALSE(settings.isEmojiDisabled(5));
    EXPECT_TRUE(settings.readSwitch(Setting::RandomReplyText));
    // The stored list keeps its old order with 5 removed, so it starts "2,3,4,6,".
    EXPECT_EQ(settings.readText(Setting::RandomReplyExpression).substr(0, 8), "2,3,4,6,");
}

TEST_F(SettingsWindowTest, MissLogShowsAndIsClearedAtOnce)
{
    const std::string log = gbk("2024/03/05 14:07:09    有货吗    \r\n");
    writeFileBytes(accountFile("keyworderrorlog.txt"), log);
    open();
    selectPage(4);
    auto* box = unit<QPlainTextEdit>(u(u"编辑框_系统设置_回复规则_匹配失败日志"));
    // The GBK file's "\r\n" endings are shown as "\n" in the box.
    EXPECT_EQ(box->toPlainText(), u(u"2024/03/05 14:07:09    有货吗    \n"));
    {
        MessageBoxAnswerer cancel(QMessageBox::Cancel);
        click(u(u"按钮EX_系统设置_清空回复规则匹配失败日志"));
        EXPECT_EQ(cancel.texts(), QStringList{u(u"确定要清空关键词回复失败日志吗？")});
    }
    EXPECT_EQ(readFileBytes(accountFile("keyworderrorlog.txt")), log);
    {
        MessageBoxAnswerer ok(QMessageBox::Ok);
        click(u(u"按钮EX_系统设置_清空回复规则匹配失败日志"));
        // With the box empty, a second click asks nothing.
        click(u(u"按钮EX_系统设置_清空回复规则匹配失败日志"));
        EXPECT_EQ(ok.texts().size(), 1);
    }
    EXPECT_TRUE(box->toPlainText().isEmpty());
    click(u(u"按钮EX_取消"));
    EXPECT_TRUE(std::filesystem::exists(accountFile("keyworderrorlog.txt")));
    // Clearing empties the file at once and does not delete it, even though the window is closed
    // afterwards with Cancel.
    EXPECT_EQ(readFileBytes(accountFile("keyworderrorlog.txt")), "");
}

TEST_F(SettingsWindowTest, RunLogOpensTodaysFileOrSaysItIsMissing)
{
    open();
    {
        MessageBoxAnswerer ok(QMessageBox::Ok);
        // Nothing has been logged yet today, so there is no file to open, and the shell must not
        // be called.
        click(u(u"标签EX_运行日志"));
        EXPECT_EQ(ok.texts(), QStringList{u(u"未找到运行日志文件")});
    }
    EXPECT_TRUE(m_shell.calls().empty());
    m_log.write(gbk("登录"));
    click(u(u"标签EX_运行日志"));
    // Writing one line creates today's file, and the label then asks the shell to open that file.
    EXPECT_EQ(m_shell.calls(), std::vector<std::string>{"run " + m_log.todayFile().string()});

    // A desktop without a program for it: the user is told, with the file's path.
    m_shell.failOpening = true;
    MessageBoxAnswerer ok(QMessageBox::Ok);
    // When the shell fails to open the file, the message must contain the file's path.
    click(u(u"标签EX_运行日志"));
    ASSERT_EQ(ok.texts().size(), 1);
    EXPECT_TRUE(ok.texts()[0].contains(qtPath(m_log.todayFile()))) << ok.texts()[0].toStdString();
}

TEST_F(SettingsWindowTest, MatchHelpPictureStepsThroughItsPages)
{
    open();
    auto* picture = unit<QLabel>(u(u"图片框EX_匹配类型帮助动画"));
    click(u(u"按钮EX_系统设置_新建关键词回复规则"));
    click(u(u"图片框EX_匹配类型帮助"));
    ASSERT_TRUE(picture->isVisible());
    const QImage first = picture->pixmap().toImage();
    // Each click on the picture shows its next page; after the third click it is hidden.
    click(picture);
    EXPECT_TRUE(picture->isVisible());
    EXPECT_NE(picture->pixmap().toImage(), first);
    click(picture);
    click(picture);
    EXPECT_FALSE(picture->isVisible());
    click(u(u"图片框EX_匹配类型帮助"));
    // Showing it again starts from the first page, not from where it was left.
    EXPECT_EQ(picture->pixmap().toImage(), first);  // back on page 1
}

// A damaged rule database is said once, when the window shows; the settings can still be saved,
// and "确定" closes the window.
TEST_F(SettingsWindowTest, DamagedDatabaseIsSaidOnceAndOkStillSavesAndCloses)
{
    std::filesystem::remove(databaseFile());
    // Bytes that are not an SQLite database are put at the database's path, so reading the rules
    // fails.
    writeFileBytes(databaseFile(), "not a database");
    {
        MessageBoxAnswerer ok(QMessageBox::Ok);
        open();
        // The message comes only after the window is shown, so the test waits for it instead of
        // checking at once.
        ASSERT_TRUE(waitFor([&] { return !ok.texts().isEmpty(); })) << "no message about the database";
        EXPECT_EQ(ok.texts(), QStringList{u(u"无法读取回复规则：数据库文件“") + qtPath(databaseFile())
                                          + u(u"”已损坏。这次对回复规则的修改不会保存，设置仍可保存。")});
    }
    EXPECT_TRUE(rows(u(u"超级列表框_系统设置_随机回复")).isEmpty());
    const std::string log = readFileBytes(m_log.todayFile());
    // The failure is also written to today's run log, as one line in GBK.
    EXPECT_NE(log.find(gbk("    系统设置-连接数据库失败    \r\n")), std::string::npos) << log;

    click(u(u"选择框EX_系统设置_关键词回复"));
    addKeywordRule(u(u"发货"), u(u"今天发"));
    MessageBoxAnswerer ok(QMessageBox::Ok);
    click(u(u"按钮EX_确定"));
    EXPECT_EQ(m_opener.current(), nullptr) << ok.texts().join(u'\n').toStdString();
    EXPECT_TRUE(ok.texts().isEmpty());
    EXPECT_TRUE(SettingsStore(m_state).readSwitch(Setting::KeywordsReply));
    EXPECT_EQ(readFileBytes(databaseFile()), "not a database");
}

// "确定" with nothing changed writes nothing: no system.ini appears, a hand-written one and the
// database stay byte for byte.
TEST_F(SettingsWindowTest, OkWithNothingChangedWritesNothing)
{
    storeRules({{0, "1", "1", gbk("退货"), gbk("七天无理由")}}, {{0, "1", gbk("稍等")}});
    const std::string database = readFileBytes(databaseFile());
    // This is run first with no system.ini and then with a hand-written one whose odd values
    // ("3,,1", "True") must stay as written.
    for (const bool fileExists : {false, true}) {
        SCOPED_TRACE(fileExists);
        if (fileExists)
            writeSettings("random-reply-expression=3,,1\r\nkeywords-reply=True\r\n");
        const std::string ini = readFileBytes(iniFile());
        open();
        click(u(u"按钮EX_确定"));
        EXPECT_EQ(m_opener.current(), nullptr);
        // With nothing changed, OK must not even create system.ini when it was missing.
        EXPECT_EQ(std::filesystem::exists(iniFile()), fileExists);
        EXPECT_EQ(readFileBytes(iniFile()), ini);
        EXPECT_EQ(readFileBytes(databaseFile()), database);
    }
}

TEST_F(SettingsWindowTest, TableThatCannotBeReadIsNotEmptiedByOk)
{
    storeRules({{0, "1", "1", gbk("旧规则"), gbk("旧回复")}}, {{0, "1", gbk("随机一")}, {0, "0", gbk("随机二")}});
    {
        // The random replies' table lost a column the window reads: it opens with an empty list.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(databaseFile().c_str(), &db), SQLITE_OK);
        // Dropping a column that the window reads makes reading the random replies fail while the
        // table keeps its rows.
        const char* sql = "alter table 随机回复 drop column 是否启用";
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    {
        MessageBoxAnswerer ok(QMessageBox::Ok);
        open();
        // The read failure is reported when the window opens, and that list's edits are then not
        // saved.
        EXPECT_EQ(ok.texts(), QStringList{u(u"随机回复读取失败，这个列表的修改不会保存。")});
    }
    EXPECT_TRUE(rows(u(u"超级列表框_系统设置_随机回复")).isEmpty());
    addKeywordRule(u(u"新规则"), u(u"新回复"));
    click(u(u"按钮EX_确定"));

    // The keyword rules are saved; the table that could not be read keeps its two rows.
    EXPECT_EQ(m_opener.current(), nullptr);
    // The old rule and the new one are both stored, the new one second.
    ASSERT_EQ(storedKeywordRules().size(), 2u);
    EXPECT_EQ(storedKeywordRules()[1].keyword, gbk("新规则"));
    sqlite3* db = nullptr;
    sqlite3_stmt* count = nullptr;
    ASSERT_EQ(sqlite3_open(databaseFile().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_prepare_v2(db, "select count(*) from 随机回复", -1, &count, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
    // The table that could not be read still has both of its rows after OK.
    EXPECT_EQ(sqlite3_column_int(count, 0), 2);
    sqlite3_finalize(count);
    sqlite3_close(db);
}

TEST_F(SettingsWindowTest, DebuggingToolButtonUsesTheOpenerHook)
{
    int opened = 0;
    // The hook replaces the debugging window, so the test only counts how often the button calls
    // it.
    m_opener.setDebugWindowOpener([&] { ++opened; });
    open();
    selectPage(4);
    click(u(u"按钮EX_系统设置_自动回复调试工具"));
    EXPECT_EQ(opened, 1);
}

TEST_F(SettingsWindowTest, NothingOpensBeforeTheAccountIsKnown)
{
    // An empty account folder stands for an account not yet known, and open() then shows nothing.
    m_state.accountDir.set({});
    m_opener.open();
    EXPECT_EQ(m_opener.current(), nullptr);
}

TEST(SettingsWindowInProgram, BrowserMoreMenuOpensTheOneSettingsWindow)
{
    korvane::testing::TempDir home;
    ProgramOptions options;
    options.home = home.path();
    options.platformUrl = "http://127.0.0.1:9";
    auto shell = std::make_unique<fakes::RecordingShell>();
    KorvaneApp app(options, std::move(shell));
    // The opener needs an account folder and a database, so both are set on the app's own state
    // and the template is written.
    app.state().accountDir.set(home.path());
    app.state().databasePath.set(home.path() / "autoreply.db");
    ASSERT_TRUE(RuleStore::writeTemplate(home.path() / "autoreply.db"));

    auto* item = findUnit<QAction>(app.browserWindow().window(), QStringLiteral("菜单_更多_系统设置"));
    // The browser's "more" menu item is triggered directly, without opening the menu.
    item->trigger();
    SettingsWindow* window = app.settingsWindows().current();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(waitForWindowExposed(window->window()));
    // Opening through the app again must return the same window object that the menu item created.
    app.openSettingsWindow();
    EXPECT_EQ(app.settingsWindows().current(), window);
}

TEST_F(SettingsWindowTest, Screenshots)
{
    // Without the variable the pages are only checked; when it is set, each page is also saved as
    // an image.
    const QByteArray folder = qgetenv("KORVANE_SCREENSHOT_DIR");
    writeSettings("keywords-reply=true\r\nrandom-reply=true\r\nrandom-reply-text=false\r\n"
                  "random-reply-expression=4,9,17\r\ndelay-reply=true\r\n");
    storeRules({{0, "1", "1", gbk("你好,在吗"), gbk("亲，在的，有什么可以帮您？")},
                {0, "1", "0", gbk("发什么快递"), gbk("默认中通快递，偏远地区发邮政~")},
                {0, "0", "2", gbk("包邮吗"), gbk("全国包邮（新疆、西藏除外）")},
                {0, "1", "1", gbk("什么时候发货"), gbk("下单后48小时内发货")}},
               {{0, "1", gbk("您好，客服暂时不在，有事请留言~")}});
    writeFileBytes(accountFile("keyworderrorlog.txt"),
                   gbk("2024/03/05 14:07:09    有优惠券吗    \r\n2024/03/05 14:09:41    能便宜点吗    \r\n"));
    SkinnedWindow* window = open();
    window->move(40, 40);
    const char* names[] = {"settings-keywords.png", "settings-random.png", "settings-delay.png",
                           "settings-misslog.png"};
    for (int page = 1; page <= 4; ++page) {
        selectPage(page);
        const QImage image = window->grab().toImage();
        // grab() is in device pixels, so the expected size scales with the screen's pixel ratio.
        EXPECT_EQ(image.size(), QSize(850, 460) * window->devicePixelRatioF());
        // Every text reads in full: none runs under a box ("秒" beside the seconds box).
        EXPECT_EQ(labelsNotReadInFull(window), QStringList()) << "page " << page;
        if (!folder.isEmpty()) {
            // The folder name is decoded with the local 8-bit encoding, and each page gets its own
            // file name.
            EXPECT_TRUE(image.save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + QLatin1String(names[page - 1])));
        }
    }
}

// Typing and pasting into the rule panels of the settings window on the X server, as a user does:
// the keyword box takes one line, the reply boxes correct only what must go and keep the cursor
// and the undo history, and the window's 确定 takes a rule still open in a panel.
#include "settings_window_fixture.h"

#include "app_harness.h"
#include "common/text.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTest>

using namespace korvane;
using namespace korvane::testing;

namespace {


// Text as an input method commits it at the cursor of the focused box.
void commit(QWidget* box, const QString& text)
{
    QInputMethodEvent event;
    event.setCommitString(text);
    QCoreApplication::sendEvent(box, &event);
}

} // namespace

TEST_F(SettingsWindowTest, OkOfTheWindowSavesRulesLeftInOpenPanels)
{
    open();
    click(u(u"按钮EX_系统设置_新建关键词回复规则"));
    type(kKeywordBox, u(u"还在面板里"));
    type(kReplyBox, u(u"也要保存"));
    selectPage(2);
    click(u(u"按钮EX_系统设置_新建回复内容"));
    type(kRandomReplyBox, u(u"随机的也是"));
    selectPage(3);
    click(u(u"按钮EX_确定"));

    EXPECT_EQ(m_opener.current(), nullptr);
    const auto rules = storedKeywordRules();
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(rules[0].keyword, gbk("还在面板里"));
    EXPECT_EQ(rules[0].reply, gbk("也要保存"));
    EXPECT_EQ(rules[0].enabled, "1");
    const auto replies = storedRandomReplies();
    ASSERT_EQ(replies.size(), 9u);
    EXPECT_EQ(replies[0].reply, defaultRandomReplies()[0]);
    EXPECT_EQ(replies[8].reply, gbk("随机的也是"));
}

TEST_F(SettingsWindowTest, OkKeepsTheWindowOpenWhenAnOpenPanelRefusesItsRule)
{
    const std::string database = readFileBytes(databaseFile());
    open();
    click(u(u"按钮EX_系统设置_新建关键词回复规则"));
    type(kKeywordBox, u(u"只有关键词"));
    selectPage(3);
    click(u(u"选择框EX_系统设置_延迟回复"));
    click(u(u"按钮EX_确定"));

    // The window stays on the panel's page with its message; nothing is written.
    ASSERT_NE(m_opener.current(), nullptr);
    EXPECT_EQ(unit(u(u"分组框EX_系统设置_右边"))->y(), 36);
    EXPECT_TRUE(unit(u(u"外形框_系统设置_新建关键词回复"))->isVisible());
    EXPECT_EQ(unit<QLabel>(u(u"标签_系统设置_回复规则_回复字符数"))->text(), u(u"内容不能为空"));
    EXPECT_FALSE(std::filesystem::exists(iniFile()));
    EXPECT_EQ(readFileBytes(databaseFile()), database);

    // The same for the random-reply panel, and for a keyword holding the file's separator.
    type(kReplyBox, u(u"有了"));
    type(kKeywordBox, u(u"a|b"));
    selectPage(2);
    click(u(u"按钮EX_系统设置_新建回复内容"));
    type(kRandomReplyBox, QString(201, QChar(0x5B57)));
    click(u(u"单选框EX_随机表情"));  // the emoji group covers the random-reply panel
    click(u(u"按钮EX_确定"));
    EXPECT_EQ(unit<QLabel>(u(u"标签_系统设置_回复规则_问题字符数"))->text(), u(u"内容不能包含|"));
    EXPECT_EQ(unit(u(u"分组框EX_系统设置_右边"))->y(), 36);
    type(kKeywordBox, u(u"ab"));
    click(u(u"按钮EX_确定"));
    ASSERT_NE(m_opener.current(), nullptr);
    EXPECT_EQ(unit(u(u"分组框EX_系统设置_右边"))->y(), -344);
    auto* counter = unit<QLabel>(u(u"标签_系统设置_规则不匹配自动回复字符数"));
    EXPECT_EQ(counter->text(), u(u"内容过长"));
    // The panel with its message shows above the emoji group.
    EXPECT_EQ(frame()->childAt(counter->mapTo(frame(), counter->rect().center())), counter);
    EXPECT_EQ(storedKeywordRules().size(), 0u);
    type(kRandomReplyBox, u(u"短的"));
    click(u(u"按钮EX_确定"));
    EXPECT_EQ(m_opener.current(), nullptr);
    ASSERT_EQ(storedKeywordRules().size(), 1u);
    EXPECT_EQ(storedKeywordRules()[0].keyword, "ab");
    EXPECT_EQ(storedRandomReplies().back().reply, gbk("短的"));
}

TEST_F(SettingsWindowTest, PastedLineBreaksInTheKeywordBecomeNothing)
{
    open();
    click(u(u"按钮EX_系统设置_新建关键词回复规则"));
    auto* box = unit<QLineEdit>(kKeywordBox);
    type(kKeywordBox, u(u"前后"));
    box->setCursorPosition(1);
    QGuiApplication::clipboard()->setText(u(u"多行\r\n关键词\n"));
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(box->text(), u(u"前多行关键词后"));
    EXPECT_EQ(box->cursorPosition(), 6);
    EXPECT_EQ(unit<QLabel>(u(u"标签_系统设置_回复规则_问题字符数"))->text(), u(u"7/20"));
    // One undo takes the paste back.
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(box->text(), u(u"前后"));
    box->setCursorPosition(1);
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);

    type(kReplyBox, u(u"回复"));
    click(u(u"按钮_系统设置_回复规则_确定"));
    EXPECT_EQ(rows(QStringLiteral("超级列表框_系统设置_关键词回复")).value(0).value(3), u(u"前多行关键词后"));
    click(u(u"按钮EX_确定"));
    ASSERT_EQ(storedKeywordRules().size(), 1u);
    EXPECT_EQ(storedKeywordRules()[0].keyword, gbk("前多行关键词后"));
}

TEST_F(SettingsWindowTest, ReplyBoxesRemoveOnlyWhatMustGoAndKeepCursorAndUndo)
{
    open();
    click(u(u"按钮EX_系统设置_新建关键词回复规则"));
    for (const QString& name : {kReplyBox, kRandomReplyBox}) {
        if (name == kRandomReplyBox) {
            selectPage(2);
            click(u(u"按钮EX_系统设置_新建回复内容"));
        }
        auto* box = unit<QPlainTextEdit>(name);
        type(name, u(u"甲乙丙"));
        QTextCursor cursor = box->textCursor();
        cursor.setPosition(1);
        box->setTextCursor(cursor);

        // Enter inside the text: no line break, the cursor where it was.
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(box->toPlainText(), u(u"甲乙丙")) << name.toStdString();
        EXPECT_EQ(box->textCursor().position(), 1) << name.toStdString();
        // A character GBK cannot hold stays as typed; a line break pasted with it still goes.
        commit(box, QString::fromUtf16(u"\U0001F600\n"));
        EXPECT_EQ(box->toPlainText(), u(u"甲\U0001F600乙丙")) << name.toStdString();
        EXPECT_EQ(box->textCursor().position(), 3) << name.toStdString();
        // The history is kept: one undo takes back the paste with its correction.
        ASSERT_TRUE(box->document()->isUndoAvailable()) << name.toStdString();
        QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(box->toPlainText(), u(u"甲乙丙")) << name.toStdString();
    }
}

TEST_F(SettingsWindowTest, RuleBoxesRefuseWhatGbkCannotHoldAndNameIt)
{
    // The rule storage is GBK: an emoji, a heart or Korean would reach buyers as "?". Each box
    // keeps the text as typed, names the first such character under it, and the panel's and the
    // window's 确定 refuse it until it is mended.
    open();
    click(u(u"按钮EX_系统设置_新建关键词回复规则"));
    auto* keywordCounter = unit<QLabel>(u(u"标签_系统设置_回复规则_问题字符数"));
    auto* replyCounter = unit<QLabel>(u(u"标签_系统设置_回复规则_回复字符数"));
    type(kKeywordBox, u(u"好的❤谢谢😊亲"));
    type(kReplyBox, u(u"안녕하세요，亲"));
    EXPECT_EQ(unit<QLineEdit>(kKeywordBox)->text(), u(u"好的❤谢谢😊亲"));
    EXPECT_EQ(unit<QPlainTextEdit>(kReplyBox)->toPlainText(), u(u"안녕하세요，亲"));
    EXPECT_EQ(keywordCounter->text(), u(u"不支持的字符“❤”(U+2764)"));
    EXPECT_EQ(replyCounter->text(), u(u"不支持的字符“안”(U+C548)"));
    EXPECT_EQ(textColour(keywordCounter), 0xFF0000u);
    EXPECT_TRUE(labelsNotReadInFull(frame()).isEmpty()) << labelsNotReadInFull(frame()).join(u'\n').toStdString();
    click(u(u"按钮_系统设置_回复规则_确定"));
    EXPECT_TRUE(unit(u(u"外形框_系统设置_新建关键词回复"))->isVisible());
    EXPECT_EQ(unit<QLineEdit>(kKeywordBox)->text(), u(u"好的❤谢谢😊亲"));
    EXPECT_EQ(keywordCounter->text(), u(u"不支持的字符“❤”(U+2764)"));
    EXPECT_TRUE(rows(QStringLiteral("超级列表框_系统设置_关键词回复")).isEmpty());

    // The keyword mended, the reply still holds Korean: the window's 确定 is refused too.
    type(kKeywordBox, u(u"好的谢谢😊亲"));
    EXPECT_EQ(keywordCounter->text(), u(u"不支持的字符“😊”(U+1F60A)"));
    type(kKeywordBox, u(u"好的谢谢亲"));
    EXPECT_EQ(keywordCounter->text(), u(u"5/20"));
    selectPage(2);
    click(u(u"按钮EX_系统设置_新建回复内容"));
    type(kRandomReplyBox, u(u"随机😊"));
    auto* randomCounter = unit<QLabel>(u(u"标签_系统设置_规则不匹配自动回复字符数"));
    EXPECT_EQ(randomCounter->text(), u(u"不支持的字符“😊”(U+1F60A)"));
    click(u(u"按钮_系统设置_新建回复内容_确定"));
    EXPECT_EQ(unit<QPlainTextEdit>(kRandomReplyBox)->toPlainText(), u(u"随机😊"));
    click(u(u"按钮EX_确定"));
    ASSERT_NE(m_opener.current(), nullptr);
    EXPECT_EQ(unit(u(u"分组框EX_系统设置_右边"))->y(), 36);
    EXPECT_EQ(replyCounter->text(), u(u"不支持的字符“안”(U+C548)"));

    type(kReplyBox, u(u"在的，亲"));
    selectPage(2);
    type(kRandomReplyBox, u(u"随机"));
    click(u(u"按钮EX_确定"));
    EXPECT_EQ(m_opener.current(), nullptr);
    const auto rules = storedKeywordRules();
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(rules[0].keyword, gbk("好的谢谢亲"));
    EXPECT_EQ(rules[0].reply, gbk("在的，亲"));
    EXPECT_EQ(storedRandomReplies().back().reply, gbk("随机"));
}

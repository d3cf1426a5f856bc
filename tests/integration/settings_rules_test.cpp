// The rule pages of the settings window on the X server: the panels with their counters and
// messages, the right-click menus, 定位, 清空 and 重置, import and export, the rule help, and a
// save that fails part-way.
#include "settings_window_fixture.h"

#include "app_harness.h"
#include "common/text.h"
#include "platform/gui/qt_text.h"
#include "platform/gui/qt_translation.h"
#include "platform/private_files.h"
#include "support/read_only_file.h"
#include "support/sqlite_file.h"
#include "ui/rule_import_export.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTest>
#include <QTreeView>

#include <sqlite3.h>

#include <iostream>
#include <optional>

using namespace korvane;
using namespace korvane::testing;

namespace {

const QString kKeywordList = QStringLiteral("超级列表框_系统设置_关键词回复");
const QString kRandomList = QStringLiteral("超级列表框_系统设置_随机回复");
const QString kPanelOk = QStringLiteral("按钮_系统设置_回复规则_确定");
constexpr unsigned kGrey = 0x808080;
constexpr unsigned kRed = 0xFF0000;

QStringList column(const QList<QStringList>& rows, int index)
{
    QStringList cells;
    for (const QStringList& row : rows)
        cells << row.value(index);
    return cells;
}

std::vector<KeywordRule> keywordRules(const std::vector<const char*>& keywords)
{
    std::vector<KeywordRule> rules;
    for (const char* keyword : keywords)
        rules.push_back({0, "1", "1", gbk(keyword), gbk(std::string("回复") + keyword)});
    return rules;
}

} // namespace

TEST_F(SettingsWindowTest, KeywordPanelCountsValidatesAndAddsRules)
{
    open();
    auto* keywordCounter = unit<QLabel>(u(u"标签_系统设置_回复规则_问题字符数"));
    auto* replyCounter = unit<QLabel>(u(u"标签_系统设置_回复规则_回复字符数"));
    QWidget* panel = unit(u(u"外形框_系统设置_新建关键词回复"));
    EXPECT_FALSE(panel->isVisible());
    click(u(u"按钮EX_系统设置_新建关键词回复规则"));
    EXPECT_TRUE(panel->isVisible());

    struct Case {
        QString keyword;
        QString counter;
        unsigned colour;
        QString afterOk;  // the counter after 确定
    };
    for (const Case& c : {Case{QString(20, QChar(0x5B57)), u(u"20/20"), kGrey, u(u"20/20")},
                          Case{QString(21, QChar(0x5B57)), u(u"21/20"), kRed, u(u"内容过长")},
                          Case{QString(), u(u"0/20"), kGrey, u(u"内容不能为空")}}) {
        type(kKeywordBox, c.keyword);
        EXPECT_EQ(keywordCounter->text(), c.counter);
        EXPECT_EQ(textColour(keywordCounter), c.colour);
        if (c.afterOk != c.counter) {
            click(kPanelOk);
            EXPECT_EQ(keywordCounter->text(), c.afterOk);
            EXPECT_EQ(textColour(keywordCounter), kRed);
            EXPECT_EQ(replyCounter->text(), u(u"0/200"));  // the reply is not looked at yet
            EXPECT_TRUE(panel->isVisible());
        }
    }
    // Full-width commas become "," when the box loses the focus; Enter leaves no line break.
    type(kKeywordBox, u(u"a，b"));
    type(kReplyBox, u(u"第一行\n第二行"));
    EXPECT_EQ(unit<QLineEdit>(kKeywordBox)->text(), u(u"a,b"));
    EXPECT_EQ(keywordCounter->text(), u(u"3/20"));
    EXPECT_EQ(unit<QPlainTextEdit>(kReplyBox)->toPlainText(), u(u"第一行第二行"));
    EXPECT_EQ(replyCounter->text(), u(u"6/200"));
    type(kReplyBox, QString(201, QChar(0x5B57)));
    EXPECT_EQ(textColour(replyCounter), kRed);
    click(kPanelOk);
    EXPECT_EQ(replyCounter->text(), u(u"内容过长"));
    type(kReplyBox, QString(200, QChar(0x5B57)));
    EXPECT_EQ(replyCounter->text(), u(u"200/200"));
    EXPECT_EQ(textColour(replyCounter), kGrey);
    type(kReplyBox, u(u"第一行第二行"));
    click(kPanelOk);

    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(rows(kKeywordList), (QList<QStringList>{{u(u"启用"), u(u"1"), u(u"模糊匹配"), u(u"a,b"), u(u"第一行第二行")}}));
    EXPECT_EQ(keywordCounter->text(), u(u"0/20"));
    EXPECT_TRUE(unit<QLineEdit>(kKeywordBox)->text().isEmpty());

    // The same keyword again is refused; one that differs in letter case is a new rule.
    addKeywordRule(u(u"a,b"), u(u"别的"));
    EXPECT_EQ(keywordCounter->text(), u(u"问题已存在"));
    EXPECT_EQ(textColour(keywordCounter), kRed);
    EXPECT_TRUE(panel->isVisible());
    click(u(u"按钮_系统设置_回复规则_取消"));
    EXPECT_FALSE(panel->isVisible());
    addKeywordRule(u(u"A,b"), u(u"别的"), 2);
    EXPECT_EQ(rows(kKeywordList).size(), 2);
    EXPECT_EQ(rows(kKeywordList)[1], (QStringList{u(u"启用"), u(u"2"), u(u"相似匹配"), u(u"A,b"), u(u"别的")}));
}

TEST_F(SettingsWindowTest, EditKeepsStatusAndNumberAndRandomPanelRefusesDuplicates)
{
    storeRules(keywordRules({"一", "二"}), {{0, "1", gbk("在的")}, {0, "0", gbk("稍等")}});
    open();
    QMenu* menu = rightClickRow(kKeywordList, 2);
    ASSERT_NE(menu, nullptr);
    chooseMenuItem(menu, u(u"禁用"));
    menu = rightClickRow(kKeywordList, 2);
    ASSERT_NE(menu, nullptr);
    chooseMenuItem(menu, u(u"修改"));
    EXPECT_EQ(unit<QLineEdit>(kKeywordBox)->text(), u(u"二"));
    EXPECT_EQ(unit<QComboBox>(u(u"组合框_系统设置_回复规则_匹配类型"))->currentIndex(), 0);
    type(kKeywordBox, u(u"一"));  // edit mode makes no duplicate test
    unit<QComboBox>(u(u"组合框_系统设置_回复规则_匹配类型"))->setCurrentIndex(2);
    click(kPanelOk);
    EXPECT_EQ(rows(kKeywordList)[1], (QStringList{u(u"禁用"), u(u"2"), u(u"精准匹配"), u(u"一"), u(u"回复二")}));

    selectPage(2);
    auto* counter = unit<QLabel>(u(u"标签_系统设置_规则不匹配自动回复字符数"));
    const QString box = kRandomReplyBox;
    click(u(u"按钮EX_系统设置_新建回复内容"));
    type(box, QString());
    click(u(u"按钮_系统设置_新建回复内容_确定"));
    EXPECT_EQ(counter->text(), u(u"内容不能为空"));
    type(box, u(u"稍等"));
    click(u(u"按钮_系统设置_新建回复内容_确定"));
    EXPECT_EQ(counter->text(), u(u"问题已存在"));
    EXPECT_EQ(textColour(counter), kRed);
    type(box, u(u"稍等 "));
    click(u(u"按钮_系统设置_新建回复内容_确定"));
    EXPECT_EQ(rows(kRandomList).back(), (QStringList{u(u"启用"), u(u"3"), u(u"稍等 ")}));
}

TEST_F(SettingsWindowTest, MenuShowsWhatFitsAndMovesRenumber)
{
    storeRules(keywordRules({"r1", "r2", "r3", "r4", "r5"}), {{0, "1", gbk("只有一条")}});
    open();
    QMenu* menu = rightClickRow(kKeywordList, 1);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(visibleItems(menu), (QStringList{u(u"禁用"), u(u"修改"), u(u"删除"), u(u"下移")}));
    chooseMenuItem(menu, u(u"禁用"));
    menu = rightClickRow(kKeywordList, 5);
    EXPECT_EQ(visibleItems(menu), (QStringList{u(u"禁用"), u(u"修改"), u(u"删除"), u(u"上移")}));
    chooseMenuItem(menu, u(u"上移"));
    EXPECT_EQ(column(rows(kKeywordList), 3), (QStringList{u(u"r1"), u(u"r2"), u(u"r3"), u(u"r5"), u(u"r4")}));
    EXPECT_EQ(column(rows(kKeywordList), 1), (QStringList{u(u"1"), u(u"2"), u(u"3"), u(u"4"), u(u"5")}));
    EXPECT_EQ(unit<QTreeView>(kKeywordList)->currentIndex().row(), 3);  // the moved row stays selected
    menu = rightClickRow(kKeywordList, 1);
    EXPECT_EQ(visibleItems(menu).first(), u(u"启用"));
    chooseMenuItem(menu, u(u"下移"));
    menu = rightClickRow(kKeywordList, 2);
    chooseMenuItem(menu, u(u"删除"));
    EXPECT_EQ(column(rows(kKeywordList), 3), (QStringList{u(u"r2"), u(u"r3"), u(u"r5"), u(u"r4")}));
    EXPECT_EQ(column(rows(kKeywordList), 1), (QStringList{u(u"1"), u(u"2"), u(u"3"), u(u"4")}));
    EXPECT_EQ(column(rows(kKeywordList), 0), QStringList(4, u(u"启用")));

    selectPage(2);
    menu = rightClickRow(kRandomList, 1);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(visibleItems(menu), (QStringList{u(u"禁用"), u(u"修改"), u(u"删除")}));
    chooseMenuItem(menu, u(u"删除"));
    EXPECT_EQ(rightClickRow(kRandomList, 0), nullptr);  // an empty list has no menu
}

TEST_F(SettingsWindowTest, LocateStepsThroughTheMatchingRows)
{
    std::vector<const char*> keywords(40, "other");
    keywords[1] = "ab1";
    keywords[4] = "xABCy";
    keywords[6] = "ab2";
    keywords[24] = "xabcy";
    storeRules(keywordRules(keywords), {});
    open();
    auto* list = unit<QTreeView>(kKeywordList);
    type(u(u"编辑框_系统设置_回复规则_查找规则"), QStringLiteral("ab"));
    for (const int expected : {2, 7, 25, 2}) {
        click(u(u"按钮EX_系统设置_定位"));
        EXPECT_EQ(list->currentIndex().row() + 1, expected);
    }
    click(u(u"按钮EX_系统设置_定位"));
    click(u(u"按钮EX_系统设置_定位"));
    ASSERT_EQ(list->currentIndex().row() + 1, 25);
    // The found row stands at the top of the visible part.
    EXPECT_EQ(list->visualRect(list->currentIndex()).top(), 0);
    type(u(u"编辑框_系统设置_回复规则_查找规则"), QStringLiteral("ABC"));
    click(u(u"按钮EX_系统设置_定位"));
    EXPECT_EQ(list->currentIndex().row() + 1, 5);
    {
        MessageBoxAnswerer ok(QMessageBox::Ok);
        type(u(u"编辑框_系统设置_回复规则_查找规则"), u(u"没有的"));
        click(u(u"按钮EX_系统设置_定位"));
        EXPECT_EQ(ok.texts(), QStringList{u(u"未定位到相关规则")});
        EXPECT_EQ(ok.captions(), QStringList{u(u"信息：")});
    }
    EXPECT_EQ(list->currentIndex().row() + 1, 5);
}

TEST_F(SettingsWindowTest, ClearAndResetAskFirst)
{
    storeRules(keywordRules({"k1", "k2"}), {{0, "1", "a"}, {0, "0", "b"}, {0, "1", "c"}});
    open();
    for (const int answer : {int(QMessageBox::Cancel), int(QMessageBox::Ok)}) {
        MessageBoxAnswerer answerer(answer);
        click(u(u"按钮EX_系统设置_清空"));
        EXPECT_EQ(answerer.texts(), QStringList{u(u"确定要清空关键词回复列表吗？")});
        EXPECT_EQ(answerer.captions(), QStringList{u(u"信息：")});
        EXPECT_EQ(rows(kKeywordList).size(), answer == QMessageBox::Ok ? 0 : 2);
    }
    {
        MessageBoxAnswerer ok(QMessageBox::Ok);
        click(u(u"按钮EX_系统设置_清空"));  // the empty keyword list: nothing asked
        EXPECT_TRUE(ok.texts().isEmpty());
    }
    selectPage(2);
    {
        MessageBoxAnswerer cancel(QMessageBox::Cancel);
        click(u(u"按钮EX_系统设置_重置随机回复列表"));
        click(u(u"按钮EX_系统设置_清空随机回复列表"));
        EXPECT_EQ(cancel.texts(), (QStringList{u(u"确定要重置随机回复列表吗？"), u(u"确定要清空随机回复列表吗？")}));
    }
    EXPECT_EQ(column(rows(kRandomList), 2), (QStringList{u(u"a"), u(u"b"), u(u"c")}));
    {
        MessageBoxAnswerer ok(QMessageBox::Ok);
        click(u(u"按钮EX_系统设置_清空随机回复列表"));
        EXPECT_TRUE(rows(kRandomList).isEmpty());
        click(u(u"按钮EX_系统设置_重置随机回复列表"));  // asked also on an empty list
        EXPECT_EQ(ok.texts().size(), 2);
    }
    const auto replies = rows(kRandomList);
    ASSERT_EQ(replies.size(), 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(replies[i][0], u(u"启用"));
        EXPECT_EQ(replies[i][1], QString::number(i + 1));
        EXPECT_EQ(replies[i][2], qtText(defaultRandomReplies()[static_cast<size_t>(i)]));
    }
    EXPECT_TRUE(replies[0][2].startsWith(u(u"由于店主离开一下")));
}

TEST_F(SettingsWindowTest, ExportThenImportOfTheSameFileAddsNothing)
{
    open();
    {
        MessageBoxAnswerer ok(QMessageBox::Ok);
        click(u(u"按钮EX_系统设置_导出"));
        EXPECT_EQ(ok.texts(), QStringList{u(u"未找到关键词回复规则")});
    }
    EXPECT_TRUE(m_files.requests.empty());
    addKeywordRule(u(u"你好"), u(u"在的"));
    addKeywordRule(u(u"包邮"), u(u"包邮的"), 3);
    QMenu* menu = rightClickRow(kKeywordList, 2);
    chooseMenuItem(menu, u(u"禁用"));

    const std::filesystem::path file = m_home.path() / "rules.txt";
    m_files.answer = file;
    click(u(u"按钮EX_系统设置_导出"));
    ASSERT_EQ(m_files.requests.size(), 1u);
    EXPECT_TRUE(m_files.requests[0].save);
    EXPECT_EQ(qtFileFilter(m_files.requests[0].filter), u(u"文本文件(*.txt)"));
    EXPECT_TRUE(QRegularExpression(u(u"^关键词回复规则 \\d{4}-\\d\\d-\\d\\d-\\d\\d-\\d\\d-\\d\\d$"))
                    .match(m_files.requests[0].suggestedName)
                    .hasMatch())
        << m_files.requests[0].suggestedName.toStdString();
    EXPECT_EQ(readFileBytes(file), gbk("1|1|你好|在的\r\n0|2|包邮|包邮的\r\n"));

    {
        MessageBoxAnswerer ok(QMessageBox::Ok);
        click(u(u"按钮EX_系统设置_导入"));
        EXPECT_EQ(ok.texts(), QStringList{u(u"已导入0条规则，跳过2行（关键词已存在2行）。")});
    }
    EXPECT_FALSE(m_files.requests.back().save);
    EXPECT_EQ(rows(kKeywordList).size(), 2);
    m_files.answer.reset();  // cancelled dialogs change nothing
    MessageBoxAnswerer none(QMessageBox::Ok);
    click(u(u"按钮EX_系统设置_导入"));
    click(u(u"按钮EX_系统设置_导出"));
    EXPECT_EQ(rows(kKeywordList).size(), 2);
    EXPECT_TRUE(none.texts().isEmpty());
}

TEST_F(SettingsWindowTest, ExportThatFailsSaysSoAndLeavesNoFile)
{
    open();
    addKeywordRule(u(u"谢谢"), u(u"哦"));
    // A folder that is not there, and a folder standing where the file would be (root may write
    // anywhere else).
    const korvane::testing::TempDir elsewhere;
    std::filesystem::create_directory(elsewhere.path() / "taken.txt");
    for (const std::filesystem::path& file : {elsewhere.path() / "gone" / "rules.txt", elsewhere.path() / "taken.txt"}) {
        m_files.answer = file;
        MessageBoxAnswerer ok(QMessageBox::Ok);
        click(u(u"按钮EX_系统设置_导出"));
        EXPECT_EQ(ok.texts(), QStringList{u(u"导出失败，无法写入文件：\n") + qtPath(file)});
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(elsewhere.path()), {}), 1);
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path() / "taken.txt"));
}

TEST_F(SettingsWindowTest, ExportOutsideTheProgramFolderGetsTheUsersUsualPermissions)
{
    open();
    addKeywordRule(u(u"谢谢"), u(u"哦"));
    const korvane::testing::TempDir documents;
    const auto usual = userFilePermissions();
    ASSERT_TRUE(usual.has_value());  // the test programs' main() made new files private, as the program's
    for (const std::filesystem::path& file : {documents.path() / "rules.txt", m_home.path() / "rules.txt"}) {
        m_files.answer = file;
        click(u(u"按钮EX_系统设置_导出"));
        ASSERT_TRUE(std::filesystem::exists(file));
        EXPECT_EQ(readFileBytes(file), "1|1|\xD0\xBB\xD0\xBB|\xC5\xB6\r\n");
    }
    EXPECT_EQ(std::filesystem::status(documents.path() / "rules.txt").permissions(), *usual);
    // The program folder stays private.
    EXPECT_EQ(std::filesystem::status(m_home.path() / "rules.txt").permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(SettingsWindowTest, ImportCutsLongTextsAndSkipsShortAndRepeatedLines)
{
    const std::string longKeyword = gbk("一二三四五六七八九十一二三四五六七八九十多出五个字");
    std::string longReply;
    for (int i = 0; i < 300; ++i)
        longReply += gbk("字");
    const std::filesystem::path file = m_home.path() / "import.txt";
    writeFileBytes(file, "1|1|" + longKeyword + "|" + longReply + "\r\n" +
                             gbk("1|1|你好\r\n") +                      // three fields
                             gbk("1|1|你好|\r\n") +                     // the last "|" adds none
                             "\r\n" +                                     // empty
                             gbk("0|2|你好||x\r\n") +                   // five fields
                             gbk("1|0|你好|again\r\n") +                // repeated keyword
                             gbk("1|1|一二三四五六七八九十一二三四五六七八九十另一个|cut\r\n") +  // cut: repeated
                             gbk("yes|abc|最后|末行"));
    open();
    m_files.answer = file;
    {
        MessageBoxAnswerer ok(QMessageBox::Ok);
        click(u(u"按钮EX_系统设置_导入"));
        EXPECT_EQ(ok.texts(), QStringList{u(u"已导入3条规则（截断字段2个），跳过4行（关键词已存在1行，格式不正确3行）。")});
    }
    // Lines with three or five fields or an empty reply give no rule (the panel could hold none
    // of them), so the first 你好 taken is the one with four fields.
    const auto shown = rows(kKeywordList);
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[0][3], u(u"一二三四五六七八九十一二三四五六七八九十"));
    EXPECT_EQ(shown[0][4], QString(200, QChar(0x5B57)));
    EXPECT_EQ(shown[1], (QStringList{u(u"启用"), u(u"2"), u(u"相似匹配"), u(u"你好"), u(u"again")}));
    EXPECT_EQ(shown[2], (QStringList{u(u"禁用"), u(u"3"), u(u"相似匹配"), u(u"最后"), u(u"末行")}));
}

TEST_F(SettingsWindowTest, ImportReadsEachEncodingSaysWhatItDidAndRefusesFilesThatAreNoText)
{
    // A file written by a Linux editor: UTF-8 with its byte-order mark and LF line ends; one saved
    // by a Windows editor as "Unicode" (UTF-16 with its mark) holding an emoji; Korvane's own
    // export of 谢谢 哦, which is valid UTF-8 too; a file that is no text, and one that cannot be
    // read.
    const std::filesystem::path utf8 = m_home.path() / "utf8.txt";
    writeFileBytes(utf8, "\xEF\xBB\xBF" "1|1|你好|在的\n0|2|包邮|包邮的\n");
    const std::filesystem::path utf16 = m_home.path() / "utf16.txt";
    std::string utf16Bytes = "\xFF\xFE";
    for (const char16_t unit : std::u16string(u"1|0|表情|亲亲😀好的\r\n1|0|发货|今天发\r\n"))
        utf16Bytes += std::string{static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
    writeFileBytes(utf16, utf16Bytes);
    const std::filesystem::path exported = m_home.path() / "exported.txt";
    writeFileBytes(exported, "1|2|\xD0\xBB\xD0\xBB|\xC5\xB6\r\n");
    // 1|0|謝謝光臨|不客氣，歡迎再來 and 1|1|請問|請稍等 in Big5, which Korvane does not read; a GBK
    // file with a character cut in half.
    const std::filesystem::path big5 = m_home.path() / "big5.txt";
    writeFileBytes(big5, "1|0|\xC1\xC2\xC1\xC2\xA5\xFA\xC1\x7B|\xA4\xA3\xAB\xC8\xAE\xF0\xA1\x41\xC5\x77\xAA\xEF\xA6\x41"
                         "\xA8\xD3\r\n1|1|\xBD\xD0\xB0\xDD|\xBD\xD0\xB5\x79\xB5\xA5\r\n");
    const std::filesystem::path cut = m_home.path() / "cut.txt";
    writeFileBytes(cut, gbk("1|1|请问|请稍等\r\n") + "1|1|x|\xC7\r\n" + gbk("1|1|在吗|在的\r\n"));
    const std::filesystem::path binary = m_home.path() / "rules.xlsx";
    writeFileBytes(binary, std::string("PK\x03\x04\x14\0\x06\0\x08\0\0\0!\0", 16) + std::string(300, '\x9C'));
    const std::filesystem::path folder = m_home.path() / "a folder.txt";
    std::filesystem::create_directory(folder);
    open();
    struct Case {
        std::filesystem::path file;
        QString message;
    };
    for (const Case& c : {Case{utf8, u(u"已导入2条规则。")},
                          Case{utf16, u(u"已导入1条规则，跳过1行（含不支持的字符1行）。")},
                          Case{exported, u(u"已导入1条规则。")},
                          Case{big5, u(u"文件不是GBK、UTF-8或UTF-16编码的文本，没有导入。")},
                          Case{cut, u(u"已导入2条规则，跳过1行（含无法识别的字符1行：第2行）。")},
                          Case{binary, u(u"文件不是文本文件，没有导入。")},
                          Case{folder, u(u"文件无法读取，没有导入：\n") + qtPath(folder)}}) {
        m_files.answer = c.file;
        MessageBoxAnswerer ok(QMessageBox::Ok);
        click(u(u"按钮EX_系统设置_导入"));
        EXPECT_EQ(ok.texts(), QStringList{c.message}) << c.file;
        EXPECT_EQ(ok.captions(), QStringList{u(u"信息：")});
    }
    EXPECT_EQ(rows(kKeywordList), (QList<QStringList>{{u(u"启用"), u(u"1"), u(u"模糊匹配"), u(u"你好"), u(u"在的")},
                                                     {u(u"禁用"), u(u"2"), u(u"精准匹配"), u(u"包邮"), u(u"包邮的")},
                                                     {u(u"启用"), u(u"3"), u(u"相似匹配"), u(u"发货"), u(u"今天发")},
                                                     {u(u"启用"), u(u"4"), u(u"精准匹配"), u(u"谢谢"), u(u"哦")},
                                                     {u(u"启用"), u(u"5"), u(u"模糊匹配"), u(u"请问"), u(u"请稍等")},
                                                     {u(u"启用"), u(u"6"), u(u"模糊匹配"), u(u"在吗"), u(u"在的")}}));
}

TEST_F(SettingsWindowTest, ImportAsksWhichReadingWhenAFileReadsCloseBothWays)
{
    // Korvane's own export of 鑽擲|ok is valid UTF-8 too, reading 荔S|ok: the merchant is shown
    // both readings and chooses; 取消 imports nothing and says nothing more.
    const std::filesystem::path file = m_home.path() / "close.txt";
    writeFileBytes(file, gbk("1|0|鑽擲|ok\r\n"));
    open();
    m_files.answer = file;
    const QString question =
        u(u"这个文件按UTF-8和按GBK读出的规则不同，请选择正确的一种：\n\n按UTF-8：\n1|0|荔S|ok\n\n按GBK：\n1|0|鑽擲|ok");
    {
        MessageBoxAnswerer cancel(QMessageBox::Cancel);
        click(u(u"按钮EX_系统设置_导入"));
        EXPECT_EQ(cancel.texts(), QStringList{question});
        EXPECT_EQ(cancel.captions(), QStringList{u(u"信息：")});
    }
    EXPECT_TRUE(rows(kKeywordList).isEmpty());
    // 按UTF-8导入 is the box's Yes, 按GBK导入 its No.
    for (const int answer : {int(QMessageBox::Yes), int(QMessageBox::No)}) {
        MessageBoxAnswerer answerer(answer);
        click(u(u"按钮EX_系统设置_导入"));
        EXPECT_EQ(answerer.texts(), (QStringList{question, u(u"已导入1条规则。")}));
    }
    EXPECT_EQ(column(rows(kKeywordList), 3), (QStringList{u(u"荔S"), u(u"鑽擲")}));
}

TEST_F(SettingsWindowTest, LargeImportFillsTheList)
{
    // 100,000 lines (the import itself is measured by bench_rule_import).
    std::string text;
    for (int i = 0; i < 100000; ++i)
        text += "1|1|k" + std::to_string(i) + "|r" + std::to_string(i) + "\r\n";
    const std::filesystem::path file = m_home.path() / "large.txt";
    writeFileBytes(file, text);
    open();
    m_files.answer = file;
    {
        MessageBoxAnswerer ok(QMessageBox::Ok);
        click(u(u"按钮EX_系统设置_导入"));
        EXPECT_EQ(ok.texts(), QStringList{u(u"已导入100000条规则。")});
    }
    const auto shown = rows(kKeywordList);
    ASSERT_EQ(shown.size(), 100000);
    EXPECT_EQ(shown.back(), (QStringList{u(u"启用"), u(u"100000"), u(u"模糊匹配"), u(u"k99999"), u(u"r99999")}));
}

TEST_F(SettingsWindowTest, RuleHelpFileIsWrittenOnlyWhenMissing)
{
    open();
    const std::filesystem::path help = m_home.path() / "回复规则帮助文档.txt";
    click(u(u"图片框EX_回复规则帮助文档"));
    EXPECT_EQ(readFileBytes(help), ruleHelpText());
    EXPECT_EQ(readFileBytes(help).size(), 810u);
    EXPECT_EQ(m_shell.calls(), std::vector<std::string>{"run " + help.string()});
    writeFileBytes(help, "changed by the user");
    click(u(u"图片框EX_回复规则帮助文档"));
    EXPECT_EQ(readFileBytes(help), "changed by the user");
    std::filesystem::remove(help);
    click(u(u"图片框EX_回复规则帮助文档"));
    EXPECT_EQ(readFileBytes(help), ruleHelpText());
    EXPECT_EQ(m_shell.calls().size(), 3u);
}

TEST_F(SettingsWindowTest, SaveFailingPartWayLeavesBothTablesAsTheyWere)
{
    storeRules(keywordRules({"旧一", "旧二"}), {{0, "1", gbk("旧回复")}});
    {
        // The third keyword insert of a save fails.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(databaseFile().c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db,
                               "create trigger third_insert_fails before insert on 关键词回复 "
                               "when (select count(*) from 关键词回复) >= 2 "
                               "begin select raise(abort, 'full'); end;",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    open();
    addKeywordRule(u(u"新三"), u(u"三"));
    selectPage(2);
    MessageBoxAnswerer ok(QMessageBox::Ok);
    click(u(u"按钮EX_系统设置_清空随机回复列表"));
    click(u(u"选择框EX_系统设置_随机回复"));
    click(u(u"按钮EX_确定"));

    // The user is told what failed and that the settings were saved; the window stays open with
    // the edits.
    ASSERT_FALSE(ok.texts().isEmpty());
    EXPECT_EQ(ok.texts().back(), u(u"回复规则保存失败，请重试。\n设置已保存。"));
    ASSERT_NE(m_opener.current(), nullptr);
    const auto rules = storedKeywordRules();
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_EQ(rules[0].keyword, gbk("旧一"));
    EXPECT_EQ(rules[1].keyword, gbk("旧二"));
    ASSERT_EQ(storedRandomReplies().size(), 1u);
    EXPECT_EQ(storedRandomReplies()[0].reply, gbk("旧回复"));
    // The settings were still written.
    EXPECT_NE(readFileBytes(iniFile()).find("random-reply=true"), std::string::npos);
}

// A settings file that cannot be written: the message names it, says that trying again cannot
// help and what was saved, and the window stays open with the edits. Read-only as the issue
// arises (for root: the file system's immutable flag), or a folder standing in its place; with
// the rules saved, with the rules unchanged, and with a database that could not be opened (said
// when the window showed).
TEST_F(SettingsWindowTest, SettingsFileThatCannotBeWrittenIsNamedWithWhatWasSaved)
{
    const QString why = u(u"设置保存失败：文件“") + qtPath(iniFile())
                        + u(u"”不能写入，再试也无法保存。请检查这个文件的权限。");
    const QString rulesSaved = u(u"\n回复规则已保存。");
    enum class Database { Saved, Unchanged, Unreadable };
    const struct {
        bool readOnly;  // else a folder in its place
        Database database;
        QString message;
    } cases[] = {
        {true, Database::Saved, why + rulesSaved},
        {false, Database::Saved, why + rulesSaved},
        {false, Database::Unchanged, why},
        {false, Database::Unreadable, why},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.database) + (c.readOnly ? 10 : 0));
        std::filesystem::remove_all(iniFile());
        std::filesystem::remove_all(databaseFile());
        if (c.database == Database::Unreadable)
            std::filesystem::create_directory(databaseFile());
        else
            ASSERT_TRUE(RuleStore::writeTemplate(databaseFile()));
        std::optional<ReadOnlyFile> readOnly;
        if (c.readOnly) {
            writeSettings("keywords-reply=false\r\n");
            readOnly.emplace(iniFile());
            if (!readOnly->isReadOnly()) {
                // The folder in its place below makes the same failure.
                std::cerr << "no file can be made read-only here: that case is left out\n";
                continue;
            }
        } else {
            std::filesystem::create_directory(iniFile());
        }
        {
            MessageBoxAnswerer readFailure(QMessageBox::Ok);
            open();
            EXPECT_EQ(readFailure.texts().isEmpty(), c.database != Database::Unreadable);
        }
        click(u(u"选择框EX_系统设置_关键词回复"));
        if (c.database != Database::Unchanged)
            addKeywordRule(u(u"发货"), u(u"今天发"));
        MessageBoxAnswerer ok(QMessageBox::Ok);
        click(u(u"按钮EX_确定"));

        EXPECT_EQ(ok.texts(), QStringList{c.message});
        ASSERT_NE(m_opener.current(), nullptr);
        if (c.database != Database::Unreadable) {
            EXPECT_EQ(storedKeywordRules().size(), c.database == Database::Saved ? 1u : 0u);
        }
        click(u(u"按钮EX_取消"));
        ASSERT_EQ(m_opener.current(), nullptr);
    }
}

// A rule another program wrote with a character GBK cannot hold shows as it is stored; "确定"
// after other edits writes it back exactly; opened for editing, its box shows the character
// and the panel refuses it until it is gone, so no "?" is ever saved in its place.
TEST_F(SettingsWindowTest, RuleWithACharacterGbkCannotHoldIsShownAndKeptAsItIs)
{
    storeRules(keywordRules({"一"}), {{0, "1", gbk("稍等")}});
    ASSERT_EQ(executeSql(databaseFile(),
                         "insert into 关键词回复(是否启用,匹配类型,关键词,回复内容) values('1','1','在','您好😀');"
                         "insert into 随机回复(是否启用,回复内容) values('1','马上来😊')"),
              "");
    open();
    EXPECT_EQ(column(rows(kKeywordList), 4), (QStringList{u(u"回复一"), u(u"您好😀")}));
    EXPECT_EQ(column(rows(kRandomList), 2), (QStringList{u(u"稍等"), u(u"马上来😊")}));

    // Opened for editing: the box shows the character, the counter names it, 确定 refuses it.
    QMenu* menu = rightClickRow(kKeywordList, 2);
    ASSERT_NE(menu, nullptr);
    chooseMenuItem(menu, u(u"修改"));
    EXPECT_EQ(unit<QPlainTextEdit>(kReplyBox)->toPlainText(), u(u"您好😀"));
    auto* replyCounter = unit<QLabel>(u(u"标签_系统设置_回复规则_回复字符数"));
    EXPECT_TRUE(replyCounter->text().contains(u(u"😀"))) << replyCounter->text().toStdString();
    click(kPanelOk);
    EXPECT_TRUE(unit(u(u"外形框_系统设置_新建关键词回复"))->isVisible());
    click(u(u"按钮_系统设置_回复规则_取消"));

    // Other edits on both lists: both tables are written, those rows as they were.
    addKeywordRule(u(u"二"), u(u"回复二"));
    selectPage(2);
    menu = rightClickRow(kRandomList, 1);
    ASSERT_NE(menu, nullptr);
    chooseMenuItem(menu, u(u"下移"));
    click(u(u"按钮EX_确定"));
    ASSERT_EQ(m_opener.current(), nullptr);
    EXPECT_EQ(queryTexts(databaseFile(), "select 关键词 || '|' || 回复内容 from 关键词回复 union all "
                                         "select 回复内容 from 随机回复"),
              (std::vector<std::string>{"一|回复一", "在|您好😀", "二|回复二", "马上来😊", "稍等"}));
}

namespace {

// The user's folders for a test: HOME, with no user-dirs file of the desktop, so that the
// documents folder is HOME/Documents.
class UserFolders final
{
public:
    UserFolders()
        : m_home(qgetenv("HOME")), m_config(qgetenv("XDG_CONFIG_HOME"))
    {
        qputenv("HOME", QByteArray::fromStdString(m_folder.path().string()));
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((m_folder.path() / ".config").string()));
    }
    ~UserFolders()
    {
        qputenv("HOME", m_home);
        if (m_config.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", m_config);
    }
    const std::filesystem::path& home() const { return m_folder.path(); }

private:
    korvane::testing::TempDir m_folder;
    QByteArray m_home;
    QByteArray m_config;
};

QStringList buttonTexts(QWidget* dialog)
{
    QStringList texts;
    for (const QAbstractButton* button : dialog->findChildren<QDialogButtonBox*>().value(0)->buttons())
        texts << button->text();
    return texts;
}

} // namespace

TEST(FileChooser, QtDialogOpensInTheDocumentsFolderInChinese)
{
    const UserFolders folders;
    const std::filesystem::path documents = folders.home() / "Documents";
    std::filesystem::create_directories(documents);
    // A file of the suggested name: the user types another name, so nothing asks to replace it.
    writeFileBytes(documents / "关键词回复规则 2024-03-05-14-07-09.txt", "1|1|a|b\r\n");
    const QString suggestedName = u(u"关键词回复规则 2024-03-05-14-07-09");
    const QString typedFile = qtPath(documents / "规则.txt");
    QString folder;
    QStringList filters;
    QStringList buttons;
    QString suggested;
    bool typed = false;
    DialogAnswerer answerer;
    answerer.on<QFileDialog>([&](QFileDialog& dialog) {
        auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!name || !readyForInput(dialog))
            return false;
        if (!typed) {
            // Once the dialog shows the suggestion, the user types a name without extension.
            if (name->text() != suggestedName)
                return false;
            folder = dialog.directory().absolutePath();
            filters = dialog.nameFilters();
            suggested = dialog.selectedFiles().value(0);
            buttons = buttonTexts(&dialog);
            name->setFocus();
            if (!name->hasFocus())
                return false;
            name->selectAll();
            typeKeys(name, u(u"规则"));
            typed = true;
        }
        // The dialog chooses what was typed (not the listed file it suggested), and saves with
        // its own button.
        if (dialog.selectedFiles() != QStringList{typedFile})
            return false;
        const QByteArray screenshots = qgetenv("KORVANE_SCREENSHOT_DIR");
        if (!screenshots.isEmpty()) {
            // The folder's files are listed in the background.
            const auto* list = dialog.findChild<QListView*>(QStringLiteral("listView"));
            if (!list || list->model()->rowCount(list->rootIndex()) == 0)
                return false;
            const QString file = QString::fromLocal8Bit(screenshots) + QStringLiteral("/file-dialog.png");
            EXPECT_TRUE(dialog.grab().save(file));
        }
        QTest::mouseClick(dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save), Qt::LeftButton);
        return true;
    });
    QtFileChooser chooser;
    const auto file = chooser.chooseSaveFile(nullptr, suggestedName, u(u"文本文件(*.txt)|*.txt"));
    EXPECT_EQ(answerer.seen().size(), 1) << answerer.seen().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(folder, qtPath(documents));
    EXPECT_EQ(filters, QStringList{u(u"文本文件(*.txt)")});
    EXPECT_EQ(buttons, (QStringList{u(u"保存(&S)"), u(u"取消")}));
    EXPECT_EQ(suggested, qtPath(documents / "关键词回复规则 2024-03-05-14-07-09.txt"));
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(*file, documents / "规则.txt");  // the filter's extension is added

    // Without a documents folder the dialog opens in the home folder.
    std::filesystem::remove_all(documents);
    DialogAnswerer cancel;
    cancel.on<QFileDialog>([&](QFileDialog& dialog) {
        if (!readyForInput(dialog))
            return false;
        folder = dialog.directory().absolutePath();
        buttons = buttonTexts(&dialog);
        dialog.reject();
        return true;
    });
    EXPECT_EQ(chooser.chooseOpenFile(nullptr, u(u"文本文件(*.txt)|*.txt")), std::nullopt);
    EXPECT_EQ(cancel.seen().size(), 1);
    EXPECT_EQ(folder, qtPath(folders.home()));
    EXPECT_EQ(buttons, (QStringList{u(u"打开(&O)"), u(u"取消")}));
}

TEST(ChineseQtTexts, StandardButtonsAndTextBoxMenus)
{
    // What the program installs at start (the test programs' main does the same).
    ASSERT_TRUE(installChineseQtTranslation());
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_EQ(box.button(QDialogButtonBox::Ok)->text(), u(u"确定"));
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), u(u"取消"));
    QLineEdit line;
    const std::unique_ptr<QMenu> menu(line.createStandardContextMenu());
    QStringList items;
    for (const QAction* action : menu->actions()) {
        if (!action->isSeparator())
            items << action->text().section(QLatin1Char('\t'), 0, 0);
    }
    EXPECT_EQ(items, (QStringList{u(u"撤消(&U)"), u(u"重做(&R)"), u(u"剪切(&T)"), u(u"复制(&C)"), u(u"粘贴(&P)"),
                                  u(u"删除"), u(u"全选")}));
}

TEST(FileChooserFilter, SystemFormBecomesQtForm)
{
    EXPECT_EQ(qtFileFilter(QStringLiteral("文本文件(*.txt)|*.txt")), QStringLiteral("文本文件(*.txt)"));
    EXPECT_EQ(qtFileFilter(QStringLiteral("Text|*.txt;*.log|All|*")), QStringLiteral("Text (*.txt *.log);;All (*)"));
}

/*
 * Tests the keyword-rule text format: one "flag|code|keyword|reply" line per rule, ended by CR LF,
 * in GBK. splitAtSeparator underlies both directions. Export turns RuleList rows into lines and
 * leaves out rows whose stored text GBK cannot hold. Import appends valid lines to a RuleList and
 * fills an ImportTally with what was added, skipped or changed, and importReport turns that tally
 * into the message shown. Most tests pair an export with an import, so that what one writes the
 * other reads back unchanged; file tests write through a TempDir, and the file name test uses a
 * FakeLocalClock.
 */
#include "ui/rule_import_export.h"

#include "common/date_time.h"
#include "common/text.h"
#include "ui/rule_editor.h"
#include "ui/rule_texts.h"

#include "support/fake_local_clock.h"
#include "support/test_files.h"
#include "support/test_texts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace korvane;
using namespace korvane::testing;

namespace korvane {

// Declared in namespace korvane so gtest finds it by argument-dependent lookup and prints a
// failing ImportTally field by field.
void PrintTo(const ImportTally& tally, std::ostream* out)
{
    *out << "{added " << tally.added << ", listed " << tally.alreadyListed << ", malformed " << tally.malformed
         << ", unheld " << tally.unheld << ", unreadable " << tally.unreadable << " (lines";
    for (const int line : tally.unreadableLines)
        *out << " " << line;
    *out << "), cut " << tally.cutFields << ", controls " << tally.controlCharacters << "}";
}

} // namespace korvane

namespace {

using Texts = std::vector<std::string>;

std::filesystem::path helpFile(const std::filesystem::path& dir)
{
    // The u8 literal makes the path take its Chinese file name as UTF-8.
    return dir / std::filesystem::path(u8"回复规则帮助文档.txt");
}

} // namespace

// Empty text gives no pieces. A trailing separator adds no empty last piece, but a leading one
// gives an empty first piece, so "|" alone is one empty piece.
TEST(SplitAtSeparator, Pieces)
{
    struct Case {
        std::string text;
        Texts pieces;
    };
    const std::vector<Case> cases = {
        {"", {}},
        {"a", {"a"}},
        {"a|b", {"a", "b"}},
        {"a||b", {"a", "", "b"}},
        {"a|", {"a"}},
        {"|a", {"", "a"}},
        {"|", {""}},
        {"a||", {"a", ""}},
        // 0x81 0x7C is one character whose second byte is "|".
        {"a|\x81\x7C|b", {"a", "\x81\x7C", "b"}},
    };
    // The split steps over two-byte GBK characters, so a second byte equal to the separator does
    // not cut the text.
    for (const Case& c : cases)
        EXPECT_EQ(splitAtSeparator(c.text, "|"), c.pieces) << c.text;
    // The same rules with CR LF: the empty line in the middle is kept, and the final line end adds
    // nothing.
    EXPECT_EQ(splitAtSeparator("a\r\n\r\nb\r\n", "\r\n"), (Texts{"a", "", "b"}));
}

TEST(Export, LinesWithCodesAndCrLf)
{
    RuleList list(kKeywordColumnCount);
    // An empty list refuses export with a message. One row is enough to lift the refusal.
    EXPECT_EQ(exportRefusal(list), G("未找到关键词回复规则"));
    list.appendRow({G("启用"), "1", G("模糊匹配"), G("你好"), G("在的")});
    list.appendRow({G("禁用"), "2", G("精准匹配"), "k", "a|b"});
    list.appendRow({G("启用"), "3", "", "odd", "r"});
    EXPECT_FALSE(exportRefusal(list).has_value());
    // Traced: 启用 gives flag 1 and 模糊匹配 code 1; 禁用 gives 0 and 精准匹配 gives 2; an empty label gives
    // an empty code field. The number column is not written, and a "|" in the reply is written as
    // it is.
    EXPECT_EQ(exportKeywordRules(list), "1|1|" + G("你好") + "|" + G("在的") + "\r\n0|2|k|a|b\r\n1||odd|r\r\n");
}

TEST(Export, RowsGbkCannotHoldAreLeftOutAndCounted)
{
    // Rules another program stored with a character GBK cannot hold: the list shows "?" and
    // keeps the stored text beside the cell; the file would carry the "?".
    RuleList list(kKeywordColumnCount);
    list.appendRow({G("启用"), "1", G("模糊匹配"), G("你好"), G("在的")});
    // appendRow returns the new row's index, which setStoredText then uses.
    const int emojiKeyword = list.appendRow({G("启用"), "2", G("模糊匹配"), G("笑?"), G("好的")});
    list.setStoredText(emojiKeyword, kKeywordColumn, "\xE7\xAC\x91\xF0\x9F\x98\x80");
    const int emojiReply = list.appendRow({G("禁用"), "3", G("精准匹配"), "k", G("谢谢?")});
    list.setStoredText(emojiReply, kKeywordReplyColumn, "\xE8\xB0\xA2\xE8\xB0\xA2\xF0\x9F\x98\x81");
    list.appendRow({G("启用"), "4", G("精准匹配"), "q", "r"});
    // The two rows with stored emoji texts are left out; rows 1 and 4 are written.
    EXPECT_EQ(exportKeywordRules(list), "1|1|" + G("你好") + "|" + G("在的") + "\r\n1|2|q|r\r\n");
    EXPECT_EQ(rowsLeftOutOfExport(list), 2);

    // Once the merchant has written the cell, the row is an ordinary one again.
    list.setCell(emojiKeyword, kKeywordColumn, G("笑"));
    // Writing the cell with setCell drops the stored text, so only the reply row is still left
    // out.
    EXPECT_EQ(rowsLeftOutOfExport(list), 1);
    EXPECT_NE(exportKeywordRules(list).find(G("笑")), std::string::npos);
}

TEST(Export, SuggestedFileName)
{
    const double value = dateTimeValue({2024, 3, 5, 14, 7, 9});
    // Time fields are zero-padded and joined with hyphens after the fixed prefix and a space.
    EXPECT_EQ(exportFileName(value), G("关键词回复规则 2024-03-05-14-07-09"));
    fakes::FakeLocalClock clock{CivilTime{2025, 12, 31, 23, 59, 58}};
    // Without a given value, the name comes from the clock's local time.
    EXPECT_EQ(suggestedExportFileName(clock), G("关键词回复规则 2025-12-31-23-59-58"));
}

TEST(Import, ExportThenImportAddsNothing)
{
    RuleList list(kKeywordColumnCount);
    list.appendRow({G("启用"), "1", G("模糊匹配"), "a", "ra"});
    list.appendRow({G("禁用"), "2", G("相似匹配"), "b", "rb"});
    TempDir dir;
    const auto file = dir.path() / "rules.txt";
    ASSERT_TRUE(exportKeywordRulesToFile(list, file));
    // Both exported keywords are already in the list, so the tally counts them as already listed
    // and adds nothing.
    EXPECT_EQ(importKeywordRulesFromFile(list, file).tally, (ImportTally{.alreadyListed = 2}));
    EXPECT_EQ(list.rowCount(), 2);
}

TEST(Import, TextsEndingInTheEuroSignRoundTrip)
{
    // The euro sign is one byte (0x80): the separator or line end after it stays one.
    RuleList source(kKeywordColumnCount);
    source.appendRow({G("启用"), "1", G("模糊匹配"), G("满100减€"), "r"});
    source.appendRow({G("启用"), "2", G("精准匹配"), "k", G("价格€")});
    source.appendRow({G("禁用"), "3", G("相似匹配"), "last", "x"});
    RuleList list(kKeywordColumnCount);
    // All three rows come back whole, including number, status and label, so no 0x80 swallowed a
    // following "|" or line end.
    EXPECT_EQ(importKeywordRules(list, exportKeywordRules(source)).added, 3);
    ASSERT_EQ(list.rowCount(), 3);
    for (int row = 1; row <= 3; ++row)
        EXPECT_EQ(list.rowCells(row), source.rowCells(row)) << row;
}

TEST(Import, DisabledExactRuleRoundTrip)
{
    RuleList source(kKeywordColumnCount);
    source.appendRow({G("禁用"), "1", G("精准匹配"), "k", "r"});
    const std::string text = exportKeywordRules(source);
    // Code 2 is exact matching and flag 0 is disabled.
    EXPECT_EQ(text, "0|2|k|r\r\n");
    RuleList list(kKeywordColumnCount);
    EXPECT_EQ(importKeywordRules(list, text).added, 1);
    // The number column is assigned from the row's position in the list and the label from the
    // code.
    EXPECT_EQ(list.rowCells(1), (Texts{G("禁用"), "1", G("精准匹配"), "k", "r"}));
}

TEST(Import, LinesAndFields)
{
    struct Case {
        const char* name;
        std::string line;
        Texts row;  // empty: the line is skipped
        ImportTally tally;
    };
    // Expected tallies shared by several cases below.
    const ImportTally added{.added = 1};
    const ImportTally malformed{.malformed = 1};
    const ImportTally unreadable{.unreadable = 1, .unreadableLines = {1}};
    const ImportTally cut{.added = 1, .cutFields = 1};
    // A line is taken only as a rule the keyword-rule panel could hold.
    const std::vector<Case> cases = {
        {"four fields", "1|1|k|a", {G("启用"), "1", G("模糊匹配"), "k", "a"}, added},
        {"five fields: a keyword or reply held the separator", "1|1|k|a|b", {}, malformed},
        {"three fields", "1|1|" + G("你好"), {}, malformed},
        {"separator at the end: no reply", "1|1|" + G("你好") + "|", {}, malformed},
        {"separator after the reply: the reply cut there", "1|0|a|b|", {G("启用"), "1", G("相似匹配"), "a", "b"}, cut},
        {"empty reply", "1|1|" + G("你好") + "||x", {}, malformed},
        {"empty keyword", "1|1||x", {}, malformed},
        {"empty line: no rule and nothing skipped", "", {}, {}},
        {"a LF ends the line", "1|1|a\nb|x", {}, {.malformed = 2}},
        {"a lone CR and ESC are removed", "1|1|a\rb|x\x1B\r", {G("启用"), "1", G("模糊匹配"), "ab", "x"},
         {.added = 1, .controlCharacters = 3}},
        {"a tab stays", "1|1|a\tb|x\t", {G("启用"), "1", G("模糊匹配"), "a\tb", "x\t"}, added},
        {"nothing but control characters: no keyword", "1|1|\x1B\x7F|x", {}, malformed},
        {"no GBK character: a cut last character", "1|1|k|r\x81", {}, unreadable},
        {"no GBK character: the byte 0xFF", "1|1|k|r\xFF", {}, unreadable},
        {"a code GBK has no character for", "1|1|k|r\xA8\xBF", {}, unreadable},
        {"keyword cut to 20", "1|2|" + repeatText(G("字"), 25) + "|r",
         {G("启用"), "1", G("精准匹配"), repeatText(G("字"), 20), "r"}, cut},
        {"reply cut to 200", "0|0|k|" + repeatText(G("回"), 300),
         {G("禁用"), "1", G("相似匹配"), "k", repeatText(G("回"), 200)}, cut},
        {"both cut, control characters removed first", "1|1|\x1B" + repeatText("k", 21) + "|" + repeatText("r\x1B", 201),
         {G("启用"), "1", G("模糊匹配"), repeatText("k", 20), repeatText("r", 200)},
         {.added = 1, .cutFields = 2, .controlCharacters = 202}},
    };
    for (const Case& c : cases) {
        RuleList list(kKeywordColumnCount);
        // Each case gets a CR LF added. rowCells(1) on a list with no row is expected to be empty.
        EXPECT_EQ(importKeywordRules(list, c.line + "\r\n"), c.tally) << c.name;
        EXPECT_EQ(list.rowCells(1), c.row) << c.name;
    }
}

// The flag and code are read as numbers. A leading zero, a leading space and full-width digits are
// accepted. Any flag that is not 1 disables the rule, and any code other than 1 or 2 gives 相似匹配.
TEST(Import, FlagAndCodeReadAsNumbers)
{
    struct Case {
        std::string flag;
        std::string code;
        std::string status;
        std::string label;
    };
    const std::string on = G("启用");
    const std::string off = G("禁用");
    const std::vector<Case> cases = {
        {"1", "1", on, G("模糊匹配")},
        {"01", "2", on, G("精准匹配")},
        {" 1", "0", on, G("相似匹配")},
        {G("１"), G("２"), on, G("精准匹配")},
        {"0", "abc", off, G("相似匹配")},
        {"2", "", off, G("相似匹配")},
        {"yes", "3", off, G("相似匹配")},
        {"", "-1", off, G("相似匹配")},
    };
    for (const Case& c : cases) {
        RuleList list(kKeywordColumnCount);
        // No line end is appended, so a last line without CR LF is still imported.
        ASSERT_EQ(importKeywordRules(list, c.flag + "|" + c.code + "|k|r").added, 1) << c.flag << "|" << c.code;
        EXPECT_EQ(list.cell(1, kStatusColumn), c.status) << c.flag;
        EXPECT_EQ(list.cell(1, kMatchLabelColumn), c.label) << c.code;
    }
}

TEST(Import, DuplicateKeywordsAreSkipped)
{
    RuleList list(kKeywordColumnCount);
    list.appendRow({G("启用"), "1", G("模糊匹配"), repeatText(G("字"), 20), "old"});
    const std::string text = "1|1|" + repeatText(G("字"), 22) + "|cut duplicate\r\n"
                             "1|1|new|first\r\n"
                             "0|0|new|second\r\n"
                             "1|1|New|third\r\n";
    // Cut to 20 characters, the first keyword equals the listed one. The second "new" repeats one
    // added from the same file. "New" differs in case and is added.
    EXPECT_EQ(importKeywordRules(list, text), (ImportTally{.added = 2, .alreadyListed = 2}));
    EXPECT_EQ(list.rowCount(), 3);
    EXPECT_EQ(list.rowCells(2), (Texts{G("启用"), "2", G("模糊匹配"), "new", "first"}));
    // Added rows are numbered after the existing row: 2, then 3.
    EXPECT_EQ(list.rowCells(3), (Texts{G("启用"), "3", G("模糊匹配"), "New", "third"}));
}

// Whatever KeywordRuleEditor confirms must survive export and import unchanged. A "|" in the
// keyword or reply must be refused, because the file could not carry it.
TEST(Import, EveryRuleThePanelHoldsSurvivesExportAndImport)
{
    // What a user types into the keyword-rule panel: every rule the panel takes must come back
    // unchanged from its export, and the panel must refuse what the file cannot carry.
    struct Case {
        std::string keyword;
        std::string reply;
        int comboPosition;
        bool disabled;
        bool held;  // the panel takes it
    };
    const std::vector<Case> cases = {
        {"k", "r", 1, false, true},
        {G("你好,在吗"), G("亲，在的，有什么可以帮您？"), 2, true, true},
        {repeatText(G("字"), 20), repeatText(G("回"), 200), 3, false, true},
        {" spaced ", "  both ends  ", 1, false, true},
        {"\x81\x7C", "\x81\x7C\x81\x7C", 2, false, true},  // characters whose second byte is "|"
        {"Aa?", G("\"引号\" 'quote' \\ 反斜杠 \t 制表符"), 3, true, true},
        {G("１２３"), G("全角：＃＠～"), 1, false, true},
        {"k\x80", G("欧元") + "\x80", 2, false, true},  // the euro sign is one byte of its own
        {"esc\x1B", "lone\rCR", 3, false, true},  // control characters go in the panel as in the import
        {"a|b", "r", 1, false, false},
        {"k2", G("回复|带竖线"), 1, false, false},
    };
    RuleList all(kKeywordColumnCount);
    for (const Case& c : cases) {
        RuleList single(kKeywordColumnCount);
        // The same rule goes into a one-rule list for its own round trip, and into a list of all
        // rules for the file test.
        for (RuleList* list : {&single, &all}) {
            KeywordRuleEditor editor(*list);
            editor.openNew();
            editor.keywordChanged(c.keyword);
            editor.replyChanged(c.reply);
            editor.selectComboPosition(c.comboPosition);
            EXPECT_EQ(editor.confirm(), c.held) << c.keyword;
            // Disabling is done after confirming, by selecting the last row and setting its
            // status.
            if (c.held && c.disabled) {
                list->selectRow(list->rowCount());
                setSelectedRowStatus(*list, ruleTexts().disabled);
            }
        }
        // A rule the panel refused has nothing to round-trip.
        if (single.isEmpty())
            continue;
        RuleList imported(kKeywordColumnCount);
        EXPECT_EQ(importKeywordRules(imported, exportKeywordRules(single)).added, 1) << c.keyword;
        EXPECT_EQ(imported.rowCells(1), single.rowCells(1)) << c.keyword;
    }
    // All of them in one file, through the file itself.
    EXPECT_EQ(all.rowCount(), 9);
    TempDir dir;
    ASSERT_TRUE(exportKeywordRulesToFile(all, dir.path() / "rules.txt"));
    RuleList imported(kKeywordColumnCount);
    EXPECT_EQ(importKeywordRulesFromFile(imported, dir.path() / "rules.txt").tally.added, all.rowCount());
    for (int row = 1; row <= all.rowCount(); ++row)
        EXPECT_EQ(imported.rowCells(row), all.rowCells(row)) << row;
}

TEST(Import, LargeFileChecksDuplicatesInOnePass)
{
    // 100,000 lines, the second half repeating the first: half of them are added.
    std::string text;
    for (int i = 0; i < 100000; ++i)
        text += "1|1|k" + std::to_string(i % 50000) + "|r\r\n";
    RuleList list(kKeywordColumnCount);
    list.appendRow({G("启用"), "1", G("模糊匹配"), "k7", "already listed"});
    // k7 is already listed, so 49999 rules are added and 50000 + 1 = 50001 lines count as already
    // listed.
    EXPECT_EQ(importKeywordRules(list, text), (ImportTally{.added = 49999, .alreadyListed = 50001}));
    EXPECT_EQ(list.rowCount(), 50000);
    // 1 existing row plus 49999 added gives 50000 rows; the last one is k49999 and is numbered
    // 50000.
    EXPECT_EQ(list.cell(50000, kKeywordColumn), "k49999");
    EXPECT_EQ(list.cell(50000, kNumberColumn), "50000");
}

namespace {

// A rule file as another program writes it: its rules in an encoding, with a line end.
enum class Encoding { Gbk, Utf8, Utf8WithMark, Utf16LittleEndian, Utf16BigEndian };

struct Rule {
    const char* keyword;  // UTF-8 source texts
    const char* reply;
};

// Turns UTF-8 text into the bytes of `encoding`. Both UTF-16 cases leave the switch and use
// utf16WithMark, with big endian chosen by the flag.
std::string encoded(const std::string& utf8, Encoding encoding)
{
    switch (encoding) {
    case Encoding::Gbk:
        return gbk(utf8);
    case Encoding::Utf8:
        return utf8;
    case Encoding::Utf8WithMark:
        return "\xEF\xBB\xBF" + utf8;
    case Encoding::Utf16LittleEndian:
    case Encoding::Utf16BigEndian:
        break;
    }
    return utf16WithMark(utf8, encoding == Encoding::Utf16BigEndian);
}

// Every rule is written as "1|2|keyword|reply" followed by `lineEnd`. The whole text, line ends
// included, is encoded at once.
std::string ruleFile(const std::vector<Rule>& rules, Encoding encoding, const std::string& lineEnd)
{
    std::string utf8;
    for (const Rule& rule : rules)
        utf8 += std::string("1|2|") + rule.keyword + "|" + rule.reply + lineEnd;
    return encoded(utf8, encoding);
}

// Flattens the list into keyword, reply, keyword, reply… in row order.
Texts keywordsAndReplies(const RuleList& list)
{
    Texts texts;
    for (int row = 1; row <= list.rowCount(); ++row) {
        texts.push_back(list.cell(row, kKeywordColumn));
        texts.push_back(list.cell(row, kKeywordReplyColumn));
    }
    return texts;
}

} // namespace

// Every supported encoding, each with LF and with CR LF line ends, must give its rules in GBK.
TEST(ImportFile, EveryEncodingAndLineEndGivesItsRules)
{
    const std::vector<Rule> chinese = {{"你好", "在的，亲"}, {"包邮", "全国包邮！"}, {"发货", "48小时内发货"}};
    const std::vector<Rule> latin = {{"price", "10 yuan"}, {"size", "30×40cm"}, {"euro", "5€"}};
    struct Case {
        const char* name;
        std::vector<Rule> rules;
        Encoding encoding;
    };
    const std::vector<Case> cases = {
        {"GBK", chinese, Encoding::Gbk},
        {"ASCII", {{"price", "10 yuan"}, {"hello", "hi"}, {"bye", "see you"}}, Encoding::Gbk},
        {"UTF-8 with Chinese", chinese, Encoding::Utf8},
        {"UTF-8 with Chinese and the byte-order mark", chinese, Encoding::Utf8WithMark},
        {"UTF-8 without Chinese", latin, Encoding::Utf8},
        {"UTF-16 little endian", chinese, Encoding::Utf16LittleEndian},
        {"UTF-16 big endian", chinese, Encoding::Utf16BigEndian},
        {"UTF-16 without Chinese", latin, Encoding::Utf16LittleEndian},
    };
    TempDir dir;
    for (const Case& c : cases) {
        Texts expected;
        for (const Rule& rule : c.rules) {
            expected.push_back(gbk(rule.keyword));
            expected.push_back(gbk(rule.reply));
        }
        // The same file is overwritten for each case and line end, and each import starts from an
        // empty list.
        for (const std::string lineEnd : {"\n", "\r\n"}) {
            const std::filesystem::path file = dir.path() / "rules.txt";
            writeFileBytes(file, ruleFile(c.rules, c.encoding, lineEnd));
            RuleList list(kKeywordColumnCount);
            importKeywordRulesFromFile(list, file);
            EXPECT_EQ(keywordsAndReplies(list), expected) << c.name << (lineEnd == "\n" ? ", LF" : ", CR LF");
        }
    }
}

TEST(ImportFile, KorvanesOwnExportsOfShortTextsComeBackUnchanged)
{
    // Short GBK texts are often valid UTF-8 too: 谢谢 哦 is D0 BB D0 BB C5 B6, the UTF-8 of "ллŶ".
    RuleList one(kKeywordColumnCount);
    one.appendRow({G("启用"), "1", G("精准匹配"), G("谢谢"), G("哦")});
    // The exported bytes of 谢谢 and 哦 are also valid UTF-8, which is why this test exists.
    EXPECT_EQ(exportKeywordRules(one), "1|2|\xD0\xBB\xD0\xBB|\xC5\xB6\r\n");
    const std::vector<const char*> texts = {"谢谢", "哦", "为什么", "时", "要", "一", "什么时候要", "谢谢亲", "一一"};
    TempDir dir;
    RuleList all(kKeywordColumnCount);
    for (const char* keyword : texts) {
        for (const char* reply : texts) {
            RuleList single(kKeywordColumnCount);
            single.appendRow({G("启用"), "1", G("模糊匹配"), G(keyword), G(reply)});
            // Joining keyword and reply with 和 keeps all 81 keywords unique, so every row of `all`
            // is added.
            all.appendRow({G("禁用"), std::to_string(all.rowCount() + 1), G("相似匹配"),
                           G(keyword) + G("和") + G(reply), G(reply)});
            ASSERT_TRUE(exportKeywordRulesToFile(single, dir.path() / "one.txt"));
            RuleList imported(kKeywordColumnCount);
            importKeywordRulesFromFile(imported, dir.path() / "one.txt");
            EXPECT_EQ(imported.rowCells(1), single.rowCells(1)) << keyword << " " << reply;
        }
    }
    ASSERT_TRUE(exportKeywordRulesToFile(all, dir.path() / "all.txt"));
    RuleList imported(kKeywordColumnCount);
    importKeywordRulesFromFile(imported, dir.path() / "all.txt");
    // All 81 rows must come back, none skipped as listed or unreadable.
    ASSERT_EQ(imported.rowCount(), all.rowCount());
    for (int row = 1; row <= all.rowCount(); ++row)
        EXPECT_EQ(imported.rowCells(row), all.rowCells(row)) << row;
}

TEST(ImportFile, TheReportCountsAddedRulesAndEachReasonForSkippedLines)
{
    TempDir dir;
    const std::filesystem::path file = dir.path() / "rules.txt";
    writeFileBytes(file, "1|1|你好|在的\n"
                         "1|1|你好|again\n"            // already listed
                         "1|1|三个字段\n"               // malformed
                         "1|1|空回复||\n"               // malformed: no reply
                         "\n"                           // empty: no rule, not counted
                         "1|1|表情|亲亲\xF0\x9F\x98\x80好的\n"  // an emoji GBK cannot hold
                         "1|1|韩文|안녕하세요\n"         // Korean likewise
                         "0|2|包邮|包邮的\n");
    RuleList list(kKeywordColumnCount);
    const FileImport imported = importKeywordRulesFromFile(list, file);
    // Traced: two rules added; the second 你好 already listed; the three-field line and the
    // empty-reply line malformed; the blank line not counted; the emoji and Korean lines unheld.
    EXPECT_EQ(imported.tally, (ImportTally{.added = 2, .alreadyListed = 1, .malformed = 2, .unheld = 2}));
    EXPECT_EQ(keywordsAndReplies(list), (Texts{G("你好"), G("在的"), G("包邮"), G("包邮的")}));
    EXPECT_EQ(importReport(imported.tally),
              G("已导入2条规则，跳过5行（关键词已存在1行，格式不正确2行，含不支持的字符2行）。"));
    EXPECT_EQ(importReport({.added = 0, .malformed = 3}), G("已导入0条规则，跳过3行（格式不正确3行）。"));
    // With nothing skipped, the report has no skipped part.
    EXPECT_EQ(importReport({.added = 7}), G("已导入7条规则。"));
    // Nothing of what GBK cannot hold was stored as "?".
    EXPECT_EQ(importKeywordRulesFromFile(list, file).tally, (ImportTally{.alreadyListed = 3, .malformed = 2, .unheld = 2}));
}

TEST(ImportFile, TheReportCountsWhatTheImportChanged)
{
    // What the import changes in the rules it adds is said, never done silently: fields cut to
    // their limits, a "|" ending a reply, control characters removed.
    TempDir dir;
    const std::filesystem::path file = dir.path() / "rules.txt";
    // The keyword here is 21 characters long and is cut to 20.
    writeFileBytes(file, gbk("1|1|一二三四五六七八九十一二三四五六七八九十多|短\r\n")   // keyword cut
                             + "1|1|long|" + repeatText(G("长"), 201) + "\r\n"             // reply cut
                             + "1|0|a|b|\r\n"                                                // "|" ends the reply
                             + "1|1|esc\x1B|lone\rcr\r\n"                                   // ESC and a lone CR
                             + "1|1|esc\x1B|again\r\n"                                       // already listed: not counted
                             + "1|1|\x1B|x\r\n");                                             // nothing left of the keyword
    RuleList list(kKeywordColumnCount);
    const FileImport imported = importKeywordRulesFromFile(list, file);
    // Three fields cut: keyword, reply and "b|". Two control characters removed: the ESC and the
    // lone CR of the fourth line. The fifth line's ESC is not counted because that line is skipped
    // as already listed, and the last line has nothing left for a keyword.
    EXPECT_EQ(imported.tally,
              (ImportTally{.added = 4, .alreadyListed = 1, .malformed = 1, .cutFields = 3, .controlCharacters = 2}));
    EXPECT_EQ(keywordsAndReplies(list), (Texts{G("一二三四五六七八九十一二三四五六七八九十"), G("短"), "long",
                                               repeatText(G("长"), 200), "a", "b", "esc", "lonecr"}));
    // The changes go in brackets after the added count, before the skipped part.
    EXPECT_EQ(importReport(imported.tally),
              G("已导入4条规则（截断字段3个，删除控制字符2个），跳过2行（关键词已存在1行，格式不正确1行）。"));
    EXPECT_EQ(importReport({.added = 1, .controlCharacters = 1}), G("已导入1条规则（删除控制字符1个）。"));
}

TEST(Export, AFailedWriteLeavesNoFile)
{
    TempDir dir;
    RuleList list(kKeywordColumnCount);
    list.appendRow({G("启用"), "1", G("模糊匹配"), "k", "r"});
    // A folder that is not there, and a folder standing where the file would be.
    std::filesystem::create_directory(dir.path() / "taken.txt");
    // Both writes fail: one folder does not exist, and the other path is a folder.
    for (const std::filesystem::path& file : {dir.path() / "missing" / "rules.txt", dir.path() / "taken.txt"})
        EXPECT_FALSE(exportKeywordRulesToFile(list, file)) << file;
    // Only the folder "taken.txt" is left in the directory, and it is still empty: no file or
    // temporary file was left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "taken.txt"));
    // The permissions given are the new file's.
    const auto mode = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write
                      | std::filesystem::perms::group_read | std::filesystem::perms::others_read;
    ASSERT_TRUE(exportKeywordRulesToFile(list, dir.path() / "shared.txt", mode));
    EXPECT_EQ(std::filesystem::status(dir.path() / "shared.txt").permissions(), mode);
}

TEST(Import, GoodLinesOfAPartlyBrokenFileAreAppended)
{
    RuleList list(kKeywordColumnCount);
    list.appendRow({G("启用"), "1", G("模糊匹配"), "x", "rx"});
    list.selectRow(1);
    // "garbage" and "1|1" are malformed, the empty line is not counted, and the last line has no
    // line end but is still added.
    EXPECT_EQ(importKeywordRules(list, "garbage\r\n\r\n1|1|a|ra\r\n1|1\r\n0|2|b|rb"),
              (ImportTally{.added = 2, .malformed = 2}));
    EXPECT_EQ(list.rowCount(), 3);
    EXPECT_EQ(list.cell(1, kKeywordColumn), "x");
    EXPECT_EQ(list.cell(3, kKeywordColumn), "b");
    EXPECT_EQ(list.cell(3, kNumberColumn), "3");
    // The import appends after the existing row without changing the selection.
    EXPECT_EQ(list.selectedRow(), 1);
}

TEST(Import, UnreadableFileImportsNothing)
{
    TempDir dir;
    RuleList list(kKeywordColumnCount);
    // A missing file and a directory both give Unreadable.
    for (const std::filesystem::path& file : {dir.path() / "missing.txt", dir.path()})
        EXPECT_EQ(importKeywordRulesFromFile(list, file).outcome, FileImport::Outcome::Unreadable);
    EXPECT_TRUE(list.isEmpty());
}

TEST(RuleHelp, TheThirtyTwoLines)
{
    const std::string& text = ruleHelpText();
    // 810 bytes split into 32 lines.
    EXPECT_EQ(text.size(), 810u);
    const Texts lines = splitAtSeparator(text, "\r\n");
    ASSERT_EQ(lines.size(), 32u);
    EXPECT_EQ(lines[0], G("导入示例："));
    EXPECT_EQ(lines[1], "1|1|" + G("问题一|回复一"));
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(lines[4], "");
    EXPECT_EQ(lines[7], G("第二列 1-模糊匹配 0-相似匹配 2-精准匹配"));
    EXPECT_EQ(lines[13], G("2.每列使用“|”分割，每行不得少于四列，否则该行自动跳过"));
    EXPECT_EQ(lines[17], std::string(70, '-'));
    EXPECT_EQ(lines[31], G("比如发什么快递，什么时候发货，等等常用的问题，建议设置机器人卡片"));
    // The text has no final CR LF, which is what keeps the split at exactly 32 lines.
    EXPECT_NE(text.substr(text.size() - 2), "\r\n");
}

TEST(RuleHelp, FileWrittenOnlyWhenMissing)
{
    TempDir dir;
    // The help file is written into the given folder and its path is returned.
    const std::filesystem::path file = ensureRuleHelpFile(dir.path());
    EXPECT_EQ(file, helpFile(dir.path()));
    EXPECT_EQ(readFileBytes(file), ruleHelpText());

    writeFileBytes(file, "changed by the user");
    // An existing file, even one the user changed, is left as it is.
    EXPECT_EQ(ensureRuleHelpFile(dir.path()), file);
    EXPECT_EQ(readFileBytes(file), "changed by the user");

    std::filesystem::remove(file);
    // Once removed, the file is written again.
    ensureRuleHelpFile(dir.path());
    EXPECT_EQ(readFileBytes(file), ruleHelpText());
}

TEST(RuleHelp, MissingFolderWritesNothing)
{
    TempDir dir;
    // A folder that does not exist is not created, and no file is written.
    const std::filesystem::path file = ensureRuleHelpFile(dir.path() / "gone");
    EXPECT_FALSE(std::filesystem::exists(file));
}

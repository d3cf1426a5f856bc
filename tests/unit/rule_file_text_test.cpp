// Reading a rule file's bytes: its encoding, its lines, and the import of whole files in every
// encoding, with lines that cannot be read.
#include "ui/rule_file_text.h"

#include "autoreply/traditional_text.h"
#include "common/gbk_repertoire.h"
#include "common/text.h"
#include "ui/rule_import_export.h"
#include "ui/rule_list.h"
#include "ui/rule_texts.h"

#include "support/test_texts.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace korvane;
using namespace korvane::testing;

namespace {

using Kind = RuleFileReading::Kind;
using Encoding = RuleFileEncoding;

// Repeats `line` `count` times, so a zero or negative count gives an empty string. The tests use
// it to build files of about a thousand lines with one damaged line in the middle.
std::string lines(int count, const std::string& line)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += line;
    return text;
}

// One line as forEachRuleFileLine reports it. The defaulted == compares the number, the text and
// the reading together.
struct Line {
    int number;
    std::string text;
    LineReading reading;
    bool operator==(const Line&) const = default;
};

// Lets gtest print a Line on failure: its number, its reading as an integer, then its text.
std::ostream& operator<<(std::ostream& out, const Line& line)
{
    return out << line.number << ":" << static_cast<int>(line.reading) << ":" << line.text;
}

// Collects every line reported for `bytes`, in order, into plain values that can be compared with
// a case's expectation.
std::vector<Line> linesOf(const std::string& bytes, Encoding encoding)
{
    std::vector<Line> result;
    forEachRuleFileLine(bytes, encoding, [&](const RuleFileLine& line) {
        // The text is copied here, inside the callback, so the result never depends on `line.text`
        // after the call. Lines that were not read keep an empty text, so a case states only their
        // number and reading.
        result.push_back({line.number, line.reading == LineReading::Read ? std::string(line.text) : "",
                          line.reading});
    });
    return result;
}

} // namespace

// Checks gbkCodeCharacter, which gives 0 for a byte pair with no character, and how chineseUse and
// chineseScript classify single characters.
TEST(GbkRepertoire, CodesAndHowCommonACharacterIs)
{
    // Pairs of GBK's shape that the code page has no character for.
    EXPECT_EQ(gbkCodeCharacter(0xA8, 0xBF), 0);
    EXPECT_EQ(gbkCodeCharacter(0xFE, 0x50), 0);
    EXPECT_EQ(gbkCodeCharacter(0xAA, 0xA1), 0);  // user-defined area
    EXPECT_EQ(gbkCodeCharacter(0xC4, 0xE3), u'你');
    // 0x7F is not taken as a second byte, so this pair gives 0 just like an unassigned code.
    EXPECT_EQ(gbkCodeCharacter(0x81, 0x7F), 0);  // no second byte
    struct Case {
        char32_t character;
        ChineseUse use;
        ChineseScript script;
    };
    // The cases cover each ChineseUse value and all three ChineseScript values.
    const std::vector<Case> cases = {
        {U'a', ChineseUse::Ascii, ChineseScript::Shared},
        {U'的', ChineseUse::Common, ChineseScript::Shared},
        {U'发', ChineseUse::Common, ChineseScript::SimplifiedOnly},
        {U'發', ChineseUse::Common, ChineseScript::TraditionalOnly},
        {U'鑽', ChineseUse::Common, ChineseScript::TraditionalOnly},  // Big5 level 1
        {U'亍', ChineseUse::Rare, ChineseScript::Shared},             // GB2312 level 2
        {U'，', ChineseUse::Punctuation, ChineseScript::Shared},
        {U'л', ChineseUse::Other, ChineseScript::Shared},
        {U'€', ChineseUse::Other, ChineseScript::Shared},
        {U'Ŷ', ChineseUse::Unheld, ChineseScript::Shared},
        {U'😀', ChineseUse::Unheld, ChineseScript::Shared},
    };
    for (const Case& c : cases) {
        // The code point is printed as a number because a char32_t would not print as readable
        // text.
        EXPECT_EQ(chineseUse(c.character), c.use) << static_cast<unsigned>(c.character);
        EXPECT_EQ(chineseScript(c.character), c.script) << static_cast<unsigned>(c.character);
    }
}

// Checks which encoding readRuleFileEncoding picks and how sure it is. Being valid in both GBK and
// UTF-8 does not decide the answer: valid-in-both GBK text reads as GBK, while valid-in-both UTF-8
// text reads as UTF-8.
TEST(RuleFileEncoding, MarksGuessesAndFilesThatAreNoText)
{
    const std::string utf8Rules = "1|1|你好|在的\r\n0|2|包邮|包邮的\r\n";
    const std::string bom = "\xEF\xBB\xBF";
    struct Case {
        const char* name;
        std::string bytes;
        RuleFileReading reading;
    };
    // A reading pairs a Kind with an encoding. For NotReadable and NotText the encoding is still
    // filled in: Gbk in most cases, Utf8 when a UTF-8 byte-order mark is present, and UTF-16 when
    // the file starts with a UTF-16 mark.
    const RuleFileReading gbkFile{Kind::Known, Encoding::Gbk};
    const RuleFileReading utf8File{Kind::Known, Encoding::Utf8};
    const RuleFileReading notReadable{Kind::NotReadable, Encoding::Gbk};
    const std::vector<Case> cases = {
        {"GBK", G("1|1|你好|在的\r\n0|2|包邮|包邮的\r\n"), gbkFile},
        {"ASCII", "1|1|a|b\n", gbkFile},
        {"empty", "", gbkFile},
        {"GBK that is valid UTF-8 too (谢谢 is the UTF-8 of лл)", G("1|2|谢谢|哦\r\n"), gbkFile},
        {"UTF-8", utf8Rules, utf8File},
        {"UTF-8 with the byte-order mark", bom + utf8Rules, utf8File},
        {"UTF-8 of traditional characters, valid GBK too", "1|0|發貨|今天發貨\r\n", utf8File},
        {"UTF-8 without Chinese that is valid GBK too", "1|1|size|30\xC3\x97" "40cm\r\n", utf8File},
        {"UTF-16 little endian", utf16WithMark(utf8Rules, false), {Kind::Known, Encoding::Utf16LittleEndian}},
        {"UTF-16 big endian", utf16WithMark(utf8Rules, true), {Kind::Known, Encoding::Utf16BigEndian}},
        // A cut character spoils its line, not the file.
        {"GBK, one character of 1,000 lines cut",
         lines(500, G("1|1|关键词|回复内容\r\n")) + "1|1|\xB9\xD8|\xBB\r\n" + lines(499, G("1|1|关键词|回复内容\r\n")),
         gbkFile},
        {"UTF-8, one byte of 1,000 lines bad",
         lines(500, "1|1|關鍵詞|回覆\r\n") + "1|1|\xE9\x97|x\r\n" + lines(499, "1|1|關鍵詞|回覆\r\n"), utf8File},
        {"zero byte", std::string("1|1|a|b\r\n\0", 10), {Kind::NotText, Encoding::Gbk}},
        {"UTF-16 zero character", std::string("\xFF\xFE" "a\0\0\0", 6), {Kind::NotText, Encoding::Utf16LittleEndian}},
        // Most lines fail in every reading.
        {"byte-order mark and no UTF-8", bom + "\xC4\xE3", {Kind::NotReadable, Encoding::Utf8}},
        {"neither UTF-8 nor GBK", "abc\xFF\xFE\x81", notReadable},
        {"GBK lead byte before a line feed", "\xC4\x0A", notReadable},
        // 1|0|謝謝光臨|不客氣，歡迎再來 and 1|1|請問|請稍等 in Big5.
        {"Big5", "1|0|\xC1\xC2\xC1\xC2\xA5\xFA\xC1\x7B|\xA4\xA3\xAB\xC8\xAE\xF0\xA1\x41\xC5\x77\xAA\xEF\xA6\x41\xA8\xD3\r\n"
                 "1|1|\xBD\xD0\xB0\xDD|\xBD\xD0\xB5\x79\xB5\xA5\r\n",
         notReadable},
        // Korvane's export of 鑽擲|ok reads as UTF-8 too: 荔S|ok.
        {"close readings", G("1|0|鑽擲|ok\r\n"), {Kind::Close, Encoding::Gbk}},
    };
    // The case name is printed with a failure, since many cases share the same expected reading.
    for (const Case& c : cases)
        EXPECT_EQ(readRuleFileEncoding(c.bytes), c.reading) << c.name;
}

// Checks forEachRuleFileLine line by line. Line numbers count every line end, a final line with no
// line end is still reported, and a line that cannot be decoded costs only that line.
TEST(RuleFileLines, EachLineReadOrNot)
{
    // Read lines carry text converted to GBK. Unreadable means the bytes cannot be decoded. Unheld
    // means a valid character that GBK cannot hold, such as an emoji.
    const LineReading read = LineReading::Read;
    const LineReading unreadable = LineReading::Unreadable;
    const LineReading unheld = LineReading::Unheld;
    struct Case {
        const char* name;
        std::string bytes;
        Encoding encoding;
        std::vector<Line> lines;
    };
    const std::vector<Case> cases = {
        {"GBK: codes without a character, a cut character, a lone CR kept",
         "1|1|a|b\r\n" "1|1|\xA8\xBF|x\r\n" "\r\n" "1|1|k|\xFE\x50\n" "a\rb\r\r\n" "last\xC4",
         Encoding::Gbk,
         {{1, "1|1|a|b", read}, {2, "", unreadable}, {3, "", read}, {4, "", unreadable}, {5, "a\rb\r", read},
          {6, "", unreadable}}},
        {"GBK: the euro sign and a character whose second byte is ASCII", "\x80|\x81\x40\n", Encoding::Gbk,
         {{1, "\x80|\x81\x40", read}}},
        {"UTF-8 with the mark: a bad byte, an emoji GBK cannot hold", "\xEF\xBB\xBF" "a\r\n\xC3(\r\nb\xF0\x9F\x98\x80\n",
         Encoding::Utf8, {{1, "a", read}, {2, "", unreadable}, {3, "", unheld}}},
        {"UTF-8 without the mark", "\xE4\xBD\xA0\n", Encoding::Utf8, {{1, G("你"), read}}},
        {"UTF-16: a lone surrogate, CR LF and LF", std::string("\xFF\xFE" "a\0\r\0\n\0\x3D\xD8x\0\n\0b\0", 16),
         Encoding::Utf16LittleEndian, {{1, "a", read}, {2, "", unreadable}, {3, "b", read}}},
        {"UTF-16 big endian, a byte left over", std::string("\xFE\xFF\0a\0\n\0b\0", 9), Encoding::Utf16BigEndian,
         {{1, "a", read}, {2, "", unreadable}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(linesOf(c.bytes, c.encoding), c.lines) << c.name;
}

// ruleFilePreview shows the same bytes read as GBK or as UTF-8. Lines are joined with LF, codes
// with no character show as "?", and the optional third argument sets how many lines appear.
TEST(RuleFileLines, PreviewShowsTheFirstRulesBothWays)
{
    const std::string bytes = G("1|0|鑽擲|ok\r\n") + "ascii only\r\n" + G("0|2|鎳滿|ok\r\n") + "1|1|k|\xFE\x50\r\n"
                              + G("1|1|第四|") + repeatText(G("字"), 60) + "\r\n";
    // With the default, three lines are shown. The "ascii only" line appears in neither preview.
    EXPECT_EQ(ruleFilePreview(bytes, Encoding::Gbk),
              G("1|0|鑽擲|ok\n0|2|鎳滿|ok\n") + "1|1|k|?");
    // With a limit of 5, only four lines come out, and the long fourth rule stops after 33 of its
    // 60 repeated characters (40 characters with its "1|1|第四|" prefix).
    EXPECT_EQ(ruleFilePreview(bytes, Encoding::Gbk, 5),
              G("1|0|鑽擲|ok\n0|2|鎳滿|ok\n") + "1|1|k|?\n" + G("1|1|第四|") + repeatText(G("字"), 33));
    EXPECT_EQ(ruleFilePreview(bytes, Encoding::Utf8, 2), G("1|0|荔S|ok\n0|2|懝M|ok"));
    // Where the readings differ only late in a line, that part is shown.
    const std::string late = "1|1|" + std::string(30, '\t') + "|" + G("鑽擲") + "\r\n";
    EXPECT_EQ(ruleFilePreview(late, Encoding::Gbk), G("…") + std::string(9, '\t') + "|" + G("鑽擲"));
    EXPECT_EQ(ruleFilePreview(late, Encoding::Utf8), G("…") + std::string(9, '\t') + "|" + G("荔S"));
}

namespace {

// An import of a file's bytes that answers the question with `answer`, recording it.
struct AskedImport {
    // The outcome returned by importRuleFileBytes.
    FileImport imported;
    // The question passed to the callback. It stays empty when the import never asks.
    std::optional<EncodingQuestion> question;
    // The list the import writes into. It starts empty.
    RuleList list{kKeywordColumnCount};
};

// Runs the import with a callback that records the question and returns `answer`. An answer of
// std::nullopt stands for cancelling the choice.
AskedImport importAnswering(const std::string& bytes, std::optional<RuleFileEncoding> answer)
{
    AskedImport result;
    // The lambda captures `result` by reference and is called only while importRuleFileBytes runs.
    result.imported = importRuleFileBytes(result.list, bytes, [&](const EncodingQuestion& question) {
        result.question = question;
        return answer;
    });
    return result;
}

// Korvane's own export of one enabled rule.
std::string exported(const std::string& keyword, const std::string& reply)
{
    // One enabled row with number "1" and the label for code "0", so the export starts with
    // "1|0|", just like the UTF-8 form of each case.
    RuleList list(kKeywordColumnCount);
    list.appendRow({ruleTexts().enabled, "1", matchLabelForCode("0"), keyword, reply});
    return exportKeywordRules(list);
}

} // namespace

// Each one-rule case is imported both as UTF-8 text and as the program's own GBK export. The
// callback always answers with the true encoding, and the list must end up with the rule's GBK
// texts.
TEST(ImportRuleFile, OneRuleFilesComeBackUnchangedInUtf8AndInKorvanesExport)
{
    struct Case {
        const char* keyword;  // UTF-8 source texts
        const char* reply;
        bool asksForExport = false;  // Korvane's export of it also reads as other plausible UTF-8
    };
    const std::vector<Case> cases = {
        {"發貨", "今天發貨"}, {"電話", "電話"}, {"電腦", "電腦"}, {"鍋貼", "鍋貼"}, {"鍵盤", "鍵盤"},
        {"飛機", "飛機"}, {"餐廳", "餐廳"}, {"雙層", "雙層"}, {"難過", "難過"}, {"請問", "請說"},
        {"鋼筆", "pen"}, {"鑽擲", "ok", true}, {"鎳滿", "ok"}, {"!楂宠场", "k", true},
        {"发货", "今天发货"}, {"谢谢", "哦"}, {"为什么", "要"}, {"电话", "请拨打"}, {"包邮吗", "亲，包邮的"},
    };
    for (const Case& c : cases) {
        const std::string keyword = gbk(c.keyword);
        const std::string reply = gbk(c.reply);
        // The UTF-8 source texts are used as they are for the UTF-8 file. For the export, the GBK
        // forms computed above are used.
        for (const bool utf8 : {true, false}) {
            const std::string bytes = utf8 ? std::string("1|0|") + c.keyword + "|" + c.reply + "\r\n"
                                           : exported(keyword, reply);
            const AskedImport asked = importAnswering(bytes, utf8 ? RuleFileEncoding::Utf8 : RuleFileEncoding::Gbk);
            const std::string name = std::string(c.keyword) + "|" + c.reply + (utf8 ? " in UTF-8" : " exported");
            ASSERT_EQ(asked.list.rowCount(), 1) << name;
            EXPECT_EQ(asked.list.cell(1, kKeywordColumn), keyword) << name;
            EXPECT_EQ(asked.list.cell(1, kKeywordReplyColumn), reply) << name;
            // UTF-8 files never ask. An export asks only when its GBK bytes also read as other
            // plausible UTF-8, which is the `asksForExport` flag.
            EXPECT_EQ(asked.question.has_value(), !utf8 && c.asksForExport) << name;
        }
    }
}

// When the GBK and UTF-8 readings are close, the import asks. The question holds both readings of
// the first rule and names the more plausible encoding.
TEST(ImportRuleFile, CloseReadingsAskShowingBothAndCancelImportsNothing)
{
    const std::string bytes = G("1|0|鑽擲|ok\r\n");
    const AskedImport asUtf8 = importAnswering(bytes, RuleFileEncoding::Utf8);
    ASSERT_TRUE(asUtf8.question.has_value());
    EXPECT_EQ(asUtf8.question->utf8Reading, G("1|0|荔S|ok"));
    EXPECT_EQ(asUtf8.question->gbkReading, G("1|0|鑽擲|ok"));
    EXPECT_EQ(asUtf8.question->plausible, RuleFileEncoding::Gbk);
    // The question text lists the UTF-8 reading first, then the GBK one, each under its own
    // heading.
    EXPECT_EQ(encodingQuestionText(*asUtf8.question),
              G("这个文件按UTF-8和按GBK读出的规则不同，请选择正确的一种：\n\n按UTF-8：\n1|0|荔S|ok\n\n按GBK：\n1|0|鑽擲|ok"));
    // The answer decides the import even when it is the less plausible reading.
    EXPECT_EQ(asUtf8.list.cell(1, kKeywordColumn), G("荔S"));  // the merchant's choice, however odd

    // A std::nullopt answer cancels the import and adds no rule.
    const AskedImport cancelled = importAnswering(bytes, std::nullopt);
    EXPECT_EQ(cancelled.imported.outcome, FileImport::Outcome::Cancelled);
    EXPECT_TRUE(cancelled.list.isEmpty());
    RuleList list(kKeywordColumnCount);
    // The overload without a callback cannot ask, so it cancels a close file in the same way.
    EXPECT_EQ(importRuleFileBytes(list, bytes).outcome, FileImport::Outcome::Cancelled);  // nobody to ask
    EXPECT_TRUE(list.isEmpty());
}

// 1200 random rules are imported, half as UTF-8 and half as the GBK export. Each must come back
// exactly.
TEST(ImportRuleFile, RandomShortRulesComeBackUnchanged)
{
    // Keyword 2 to 4 and reply 2 to 9 common characters, simplified or traditional; and a keyword
    // of two with an ASCII reply (as 鋼筆|pen). A question is answered with the true encoding:
    // nothing may come back garbled or be lost without one.
    std::vector<std::string> simplified;
    // Builds the pool of two-byte GBK codes the comment above calls common characters. There are
    // 40 lead bytes; the last stops its second byte at 0xF9, giving 39 × 94 + 89 = 3755
    // characters.
    for (int lead = 0xB0; lead <= 0xD7; ++lead) {
        for (int trail = 0xA1; trail <= (lead == 0xD7 ? 0xF9 : 0xFE); ++trail)
            simplified.push_back({static_cast<char>(lead), static_cast<char>(trail)});
    }
    std::vector<std::string> traditional;
    // The traditional pool maps each simplified character through the converter, keeping the same
    // order and size.
    for (const std::string& character : simplified)
        traditional.push_back(traditionalConverter().toTraditional(character));
    // A fixed seed makes every run draw the same rules, so a failure can be repeated.
    std::mt19937 random(7);
    // Draws a length from `least` to `most` inclusive, then that many characters from `pool`. For
    // example, least 2 and most 4 give 2 + random() % 3.
    const auto draw = [&](const std::vector<std::string>& pool, int least, int most) {
        std::string text;
        for (int n = least + static_cast<int>(random() % static_cast<unsigned>(most - least + 1)); n > 0; --n)
            text += pool[random() % pool.size()];
        return text;
    };
    int asked = 0;
    // i % 2 picks the pool, i % 4 < 2 picks UTF-8 over the export, and i % 3 == 0 gives a
    // two-character keyword with an ASCII reply. All twelve combinations occur, each 100 times.
    for (int i = 0; i < 1200; ++i) {
        const std::vector<std::string>& pool = i % 2 == 0 ? simplified : traditional;
        const bool utf8 = i % 4 < 2;
        const std::string keyword = draw(pool, 2, i % 3 == 0 ? 2 : 4);
        std::string reply = draw(pool, 2, 9);
        if (i % 3 == 0) {
            reply.clear();
            // The ASCII reply has 2 to 9 lowercase letters.
            for (int n = 2 + static_cast<int>(random() % 8); n > 0; --n)
                reply += static_cast<char>('a' + random() % 26);
        }
        // The drawn texts are GBK, so the UTF-8 file converts them. The export takes them as they
        // are.
        const std::string bytes = utf8 ? "1|0|" + ansiToUtf8(keyword) + "|" + ansiToUtf8(reply) + "\r\n"
                                       : exported(keyword, reply);
        const AskedImport result = importAnswering(bytes, utf8 ? RuleFileEncoding::Utf8 : RuleFileEncoding::Gbk);
        asked += result.question ? 1 : 0;
        ASSERT_EQ(result.list.rowCount(), 1) << ansiToUtf8(keyword + "|" + reply) << (utf8 ? " in UTF-8" : " exported");
        // Index 3 and 4 of the row's cells are the keyword and the reply, following appendRow's
        // column order.
        EXPECT_EQ(result.list.rowCells(1)[3] + "|" + result.list.rowCells(1)[4], keyword + "|" + reply)
            << ansiToUtf8(keyword + "|" + reply) << (utf8 ? " in UTF-8" : " exported");
    }
    // At most 12 questions in 1200 imports, which is the 1% the comment allows.
    EXPECT_LE(asked, 12);  // seldom: 1%
}

// Lines that cannot be read are counted and their line numbers are kept in the tally. The rest of
// the file is still imported.
TEST(ImportRuleFile, LinesThatCannotBeReadAreSkippedWithTheirNumbers)
{
    // Numbered rules: 1|1|关键词1|回复内容 and so on, in GBK or in UTF-8.
    const auto numbered = [](int from, int count, const char* keyword, bool utf8) {
        std::string text;
        for (int i = from; i < from + count; ++i) {
            const std::string line = std::string("1|1|") + keyword + std::to_string(i) + "|回复内容\r\n";
            text += utf8 ? line : gbk(line);
        }
        return text;
    };
    const std::string cutAt501 = numbered(1, 500, "关键词", false) + "1|1|\xB9\xD8|\xBB\r\n" + numbered(502, 499, "关键词", false);
    const std::string badByteAt501 = "\xEF\xBB\xBF" + numbered(1, 500, "關鍵詞", true) + "1|1|\xE9\x97|x\r\n"
                                     + numbered(502, 499, "關鍵詞", true);
    // Pairs of GBK's shape the code page has no character for: 问<A8 BF>|回复 and 答|回复<FE 50>.
    const std::string noCharacter = numbered(1, 1, "问", false) + G("1|1|问") + "\xA8\xBF" + G("|回复\r\n")
                                    + G("1|0|答|回复") + "\xFE\x50\r\n" + numbered(2, 2, "问", false);
    // 30 lines. Even lines up to 24 end their reply with a lone lead byte, so 12 lines (2, 4, …,
    // 24) are broken and 18 are good.
    std::string twelveBroken;
    for (int i = 1; i <= 30; ++i)
        twelveBroken += G("1|1|好") + std::to_string(i) + (i % 2 == 0 && i <= 24 ? G("|坏") + "\xC4\r\n" : "|x\r\n");
    struct Case {
        const char* name;
        std::string bytes;
        int added;
        std::string report;
    };
    const std::vector<Case> cases = {
        {"GBK, a character of line 501 cut in half", cutAt501, 999,
         G("已导入999条规则，跳过1行（含无法识别的字符1行：第501行）。")},
        {"UTF-8 with the mark, a bad byte in line 501", badByteAt501, 999,
         G("已导入999条规则，跳过1行（含无法识别的字符1行：第501行）。")},
        {"GBK codes without a character", noCharacter, 3,
         G("已导入3条规则，跳过2行（含无法识别的字符2行：第2、3行）。")},
        {"twelve lines broken", twelveBroken, 18,
         G("已导入18条规则，跳过12行（含无法识别的字符12行：第2、4、6、8、10行等）。")},
    };
    for (const Case& c : cases) {
        RuleList list(kKeywordColumnCount);
        const FileImport imported = importRuleFileBytes(list, c.bytes);
        // A few bad lines do not refuse the file: the outcome stays Imported.
        EXPECT_EQ(imported.outcome, FileImport::Outcome::Imported) << c.name;
        EXPECT_EQ(imported.tally.added, c.added) << c.name;
        // With 12 broken lines, the report names only the first five numbers and ends with "等".
        EXPECT_EQ(importReport(imported.tally), c.report) << c.name;
    }
}

// When most lines fail in every reading, the whole file is refused, and no rule is added, not even
// a good one.
TEST(ImportRuleFile, FilesMostlyUnreadableAreRefusedNamingTheEncodings)
{
    // 1|0|謝謝光臨|不客氣，歡迎再來 and 1|1|請問|請稍等 in Big5, as a Taiwanese editor saves them.
    const std::string big5 = "1|0|\xC1\xC2\xC1\xC2\xA5\xFA\xC1\x7B|\xA4\xA3\xAB\xC8\xAE\xF0\xA1\x41\xC5\x77\xAA\xEF"
                             "\xA6\x41\xA8\xD3\r\n1|1|\xBD\xD0\xB0\xDD|\xBD\xD0\xB5\x79\xB5\xA5\r\n";
    // One good line and two unreadable ones: two of three failing is enough to refuse the file.
    const std::string brokenMostly = G("1|1|好|x\r\n") + "1|1|x|\xC4\r\n1|1|\xFF|y\r\n";
    // The third input is just the first Big5 line, one line that fails on its own.
    for (const std::string& bytes : {big5, brokenMostly, big5.substr(0, big5.find('\n') + 1)}) {
        RuleList list(kKeywordColumnCount);
        EXPECT_EQ(importRuleFileBytes(list, bytes).outcome, FileImport::Outcome::NotReadable) << bytes;
        EXPECT_TRUE(list.isEmpty());
    }
    // The fixed refusal message names the three encodings that are accepted.
    EXPECT_EQ(ruleTexts().notReadableEncoding, G("文件不是GBK、UTF-8或UTF-16编码的文本，没有导入。"));
}

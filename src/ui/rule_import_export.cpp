/*
 * Converts the keyword list to and from the rule file's text, and writes the help file. Export
 * walks the rows in list order and skips any row that still carries a stored text. File import
 * first settles the encoding, asking the chooser when two readings are close. It then feeds each
 * decoded line to a RuleLineImport, which splits, cleans, deduplicates and appends the line as a
 * row, counting each line's outcome in an ImportTally. importReport turns that tally into the
 * merchant's message. The help text is built once and written only where no help file exists yet.
 */
#include "ui/rule_import_export.h"

#include "common/date_time.h"
#include "common/file_io.h"
#include "common/gbk_character.h"
#include "common/integer_text.h"
#include "common/text.h"
#include "ui/rule_editor.h"
#include "ui/rule_file_text.h"
#include "ui/rule_texts.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <system_error>
#include <unordered_set>

namespace korvane {

namespace {

// Ends each exported line and also joins the lines of the help text; the last line of the help
// text gets no line end.
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kFieldSeparator = "|";
// Flag, match code, keyword and reply; ruleFields takes exactly this many and splits no further
// after the last.
constexpr int kImportFieldCount = 4;

// A path from a fixed UTF-8 name (Linux file names are UTF-8).
std::filesystem::path utf8Path(std::string_view utf8)
{
    // Building the path from a u8string makes the bytes count as UTF-8 whatever the narrow
    // encoding of the process is.
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

const std::string& labelForImportedCode(std::string_view field)
{
    // Only 1 and 2 get their own labels; 0 and every other value read from the field fall to the
    // label of code "0".
    switch (readInteger(field)) {
    case 1:
        return matchLabelForCode("1");
    case 2:
        return matchLabelForCode("2");
    default:
        return matchLabelForCode("0");
    }
}

} // namespace

// findText takes and returns 1-based positions, below 1 meaning no hit. Trace for "a||b" and "|":
// a hit at 2 gives "a" and start 2, a hit at 3 gives "" and start 3, then no hit gives "b". For
// "a|", start reaches the text's size after "a", so the loop ends with no trailing piece.
std::vector<std::string> splitAtSeparator(std::string_view text, std::string_view separator)
{
    std::vector<std::string> pieces;
    // An empty separator would never move start forward, so the whole text becomes one piece, or
    // no piece when the text is empty.
    if (separator.empty()) {
        if (!text.empty())
            pieces.emplace_back(text);
        return pieces;
    }
    size_t start = 0;
    while (start < text.size()) {
        const int hit = findText(text, separator, static_cast<int>(start) + 1);
        if (hit < 1) {
            pieces.emplace_back(text.substr(start));
            break;
        }
        const size_t at = static_cast<size_t>(hit) - 1;
        pieces.emplace_back(text.substr(start, at - start));
        start = at + separator.size();
    }
    return pieces;
}

bool holdsFieldSeparator(std::string_view text)
{
    return findText(text, kFieldSeparator) >= 1;
}

std::optional<std::string> exportRefusal(const RuleList& keywordList)
{
    if (keywordList.isEmpty())
        return ruleTexts().noKeywordRulesToExport;
    return std::nullopt;
}

namespace {

bool heldInGbk(const RuleList& keywordList, int row)
{
    // A row counts as held while neither its keyword nor its reply has a stored text; setCell
    // clears a cell's stored text, so editing either cell in the list makes the row exportable
    // again.
    return keywordList.storedText(row, kKeywordColumn).empty()
           && keywordList.storedText(row, kKeywordReplyColumn).empty();
}

} // namespace

int rowsLeftOutOfExport(const RuleList& keywordList)
{
    int leftOut = 0;
    // Uses the same test that exportKeywordRules skips rows by, so this count always matches the
    // rows missing from the file.
    for (int row = 1; row <= keywordList.rowCount(); ++row)
        leftOut += heldInGbk(keywordList, row) ? 0 : 1;
    return leftOut;
}

std::string exportKeywordRules(const RuleList& keywordList)
{
    // The whole file is built in memory, each line ended by CR LF, including the last.
    std::string text;
    for (int row = 1; row <= keywordList.rowCount(); ++row) {
        if (!heldInGbk(keywordList, row))
            continue;
        text += flagForStatus(keywordList.cell(row, kStatusColumn));
        text += kFieldSeparator;
        text += matchCodeForLabel(keywordList.cell(row, kMatchLabelColumn));
        text += kFieldSeparator;
        text += keywordList.cell(row, kKeywordColumn);
        text += kFieldSeparator;
        text += keywordList.cell(row, kKeywordReplyColumn);
        text += kLineEnd;
    }
    return text;
}

std::string exportFileName(double dateTime)
{
    return gbk("关键词回复规则 ") + formatDateTime(dateTime, "yyyy-MM-dd", "-hh-mm-ss");
}

std::string suggestedExportFileName(LocalClock& clock)
{
    return exportFileName(dateTimeValue(clock.now()));
}

bool exportKeywordRulesToFile(const RuleList& keywordList, const std::filesystem::path& file,
                              std::optional<std::filesystem::perms> permissions)
{
    // The file gets exactly the text exportKeywordRules builds, so rows left out there are left
    // out of the file too.
    return writeFileAtomically(file, exportKeywordRules(keywordList), permissions);
}

namespace {

// The four fields of a line: nothing when it has fewer or more (a fifth means
// a keyword or reply held "|", and which one cannot be known). A separator at
// the very end of the line gives no field after it, as the format says; it
// ends the reply, which was cut there.
struct RuleFields {
    std::string_view flag;
    std::string_view code;
    std::string_view keyword;
    std::string_view reply;
    bool separatorAtEnd = false;
};

// Trace for "1|0|k|r": the separators at 2, 4 and 6 give "1", "0" and "k", and the last field
// takes the rest, "r". "1|0|k" has no third separator and gives nothing. "1|0|k|" leaves start at
// the line's end for the reply, so it also gives nothing.
std::optional<RuleFields> ruleFields(std::string_view line)
{
    std::string_view fields[kImportFieldCount];
    size_t start = 0;
    for (int i = 0; i < kImportFieldCount; ++i) {
        if (start >= line.size())
            return std::nullopt;
        // Only the first separators are looked for: a line of nothing but
        // separators costs no more than any other.
        const int hit = i + 1 < kImportFieldCount ? findText(line, kFieldSeparator, static_cast<int>(start) + 1) : -1;
        const size_t end = hit < 1 ? line.size() : static_cast<size_t>(hit) - 1;
        fields[i] = line.substr(start, end - start);
        start = end + kFieldSeparator.size();
        if (hit < 1 && i + 1 < kImportFieldCount)
            return std::nullopt;
    }
    RuleFields result{fields[0], fields[1], fields[2], fields[3]};
    // A reply may hold one "|" only as its last byte. "r|" becomes "r" with separatorAtEnd set,
    // while "r|x" and "r||" give nothing because the first "|" is not the last byte.
    const int more = findText(result.reply, kFieldSeparator);
    if (more >= 1) {
        if (static_cast<size_t>(more) != result.reply.size())
            return std::nullopt;
        result.reply.remove_suffix(kFieldSeparator.size());
        result.separatorAtEnd = true;
    }
    return result;
}

// A keyword or reply as the list takes it, as the keyword-rule panel would:
// without control characters, cut to the limit; what was removed and
// whether it was cut are counted.
std::string fieldText(std::string_view field, int maximum, int& controls, int& cut)
{
    std::string text;
    if (std::none_of(field.begin(), field.end(), isControlByte)) {
        text.assign(field);
    } else {
        text = withoutControlCharacters(field);
        // Counts removed bytes, not characters: the difference in size between the field and its
        // cleaned text.
        controls += static_cast<int>(field.size() - text.size());
    }
    // A text of no more bytes than the limit has no more characters.
    if (text.size() > static_cast<size_t>(maximum) && characterCount(text) > maximum) {
        // cut rises at most once per field, however much is removed.
        text = truncateCharacters(text, maximum);
        ++cut;
    }
    return text;
}

// Only this many line numbers are kept for the report; the unreadable count goes on past it.
constexpr size_t kListedLineNumbers = 5;

// Appends the rules of a file's lines to the list, counting what became of
// each line in the tally.
class RuleLineImport final
{
public:
    RuleLineImport(RuleList& keywordList, size_t fileBytes) : m_list(keywordList)
    {
        // The keywords already listed, in a set: a search of the list for every
        // line made a large import grow with the square of its lines.
        m_listed.reserve(static_cast<size_t>(m_list.rowCount()) + fileBytes / 32);  // no rehash on the way
        for (int row = 1; row <= m_list.rowCount(); ++row)
            m_listed.insert(m_list.cell(row, kKeywordColumn));
    }

    void take(const RuleFileLine& line)
    {
        // Unreadable and unheld lines are counted before any splitting; only unreadable ones keep
        // their numbers.
        switch (line.reading) {
        case LineReading::Unreadable:
            if (m_tally.unreadableLines.size() < kListedLineNumbers)
                m_tally.unreadableLines.push_back(line.number);
            ++m_tally.unreadable;
            return;
        case LineReading::Unheld:
            ++m_tally.unheld;
            return;
        case LineReading::Read:
            break;
        }
        // Empty lines return before any tally field changes, so they are neither added nor
        // skipped.
        if (line.text.empty())
            return;
        const std::optional<RuleFields> fields = ruleFields(line.text);
        if (!fields) {
            ++m_tally.malformed;
            return;
        }
        int controls = 0;
        // A reply ended by "|" counts as one cut, on top of any cuts from the keyword's or reply's
        // length, so one rule can add up to 3 to cutFields.
        int cut = fields->separatorAtEnd ? 1 : 0;
        std::string keyword = fieldText(fields->keyword, kKeywordMaxCharacters, controls, cut);
        std::string reply = fieldText(fields->reply, kReplyMaxCharacters, controls, cut);
        if (keyword.empty() || reply.empty()) {
            ++m_tally.malformed;
            return;
        }
        // The keyword is checked after cleaning and cutting, and the set also takes the keywords
        // added from earlier lines, so a repeat within the file is skipped too.
        if (!m_listed.insert(keyword).second) {
            ++m_tally.alreadyListed;
            return;
        }
        // The number cell is the row's position after appending, as text; the five cells are
        // status, number, match label, keyword and reply.
        const int row = m_list.rowCount() + 1;
        m_list.appendRow({readInteger(fields->flag) == 1 ? ruleTexts().enabled : ruleTexts().disabled,
                          std::to_string(row), labelForImportedCode(fields->code), std::move(keyword),
                          std::move(reply)});
        ++m_tally.added;
        // The cut and control counts reach the tally only for added rules, so a line skipped as
        // malformed or already listed changes neither.
        m_tally.cutFields += cut;
        m_tally.controlCharacters += controls;
    }

    const ImportTally& tally() const { return m_tally; }

private:
    RuleList& m_list;
    std::unordered_set<std::string> m_listed;
    ImportTally m_tally;
};

ImportTally importLines(RuleList& keywordList, std::string_view bytes, RuleFileEncoding encoding)
{
    RuleLineImport import(keywordList, bytes.size());
    // Lines reach take() in file order, so when two lines share a keyword, the earlier one is
    // added.
    forEachRuleFileLine(bytes, encoding, [&import](const RuleFileLine& line) { import.take(line); });
    return import.tally();
}

// "含无法识别的字符12行：第3、7、9、10、11行等": "等" when there were more lines than listed.
std::string unreadableReason(const ImportTally& tally)
{
    // Fills only %2 with the numbers; %1 stays for countList to replace with the unreadable count.
    const RuleTexts& texts = ruleTexts();
    std::string numbers;
    for (const int number : tally.unreadableLines)
        numbers += (numbers.empty() ? "" : texts.enumerationSeparator) + std::to_string(number);
    // "等" is added only when more lines failed than numbers were kept, for example 12 unreadable
    // lines against 5 kept numbers.
    const bool more = static_cast<size_t>(tally.unreadable) > tally.unreadableLines.size();
    return replaceAll(texts.importUnreadable, "%2", numbers) + (more ? texts.andMore : "");
}

// The counts joined by "，", those of 0 left out.
std::string countList(std::initializer_list<std::pair<int, std::string>> counts)
{
    // For example, {{2, "截断%1"}, {0, "…"}, {3, "控制字符%1"}} gives "截断2", the list separator, then
    // "控制字符3".
    std::string list;
    for (const auto& [count, text] : counts) {
        if (count == 0)
            continue;
        if (!list.empty())
            list += ruleTexts().listSeparator;
        list += replaceAll(text, "%1", std::to_string(count));
    }
    return list;
}

} // namespace

ImportTally importKeywordRules(RuleList& keywordList, std::string_view text)
{
    // The text is taken as GBK without encoding detection, so no chooser is asked and no NotText
    // or NotReadable outcome arises.
    return importLines(keywordList, text, RuleFileEncoding::Gbk);
}

std::string importReport(const ImportTally& tally)
{
    const RuleTexts& texts = ruleTexts();
    // The report is built in a fixed order: the added count, then what changed in the added rules,
    // then the skipped lines, then the sentence end.
    std::string report = replaceAll(texts.importAdded, "%1", std::to_string(tally.added));
    const std::string changed = countList({{tally.cutFields, texts.importCut},
                                           {tally.controlCharacters, texts.importControlCharacters}});
    if (!changed.empty())
        report += replaceAll(texts.importChanged, "%1", changed);
    // The reasons follow the same order as the sum in skipped(), with unreadable lines last so
    // their numbers close the list.
    if (tally.skipped() > 0) {
        // The lines that could not be read come last, with their numbers.
        const std::string reasons = countList(
            {{tally.alreadyListed, texts.importAlreadyListed},
             {tally.malformed, texts.importMalformed},
             {tally.unheld, texts.importUnheld},
             {tally.unreadable, unreadableReason(tally)}});
        const std::string skipped = replaceAll(texts.importSkipped, "%1", std::to_string(tally.skipped()));
        report += replaceAll(skipped, "%2", reasons);
    }
    return report + texts.sentenceEnd;
}

std::string encodingQuestionText(const EncodingQuestion& question)
{
    // %1 takes the UTF-8 reading and %2 the GBK one, in that order.
    std::string text = replaceAll(ruleTexts().encodingQuestion, "%1", question.utf8Reading);
    return replaceAll(text, "%2", question.gbkReading);
}

FileImport importRuleFileBytes(RuleList& keywordList, std::string_view bytes, const EncodingChooser& choose)
{
    const RuleFileReading reading = readRuleFileEncoding(bytes);
    RuleFileEncoding encoding = reading.encoding;
    // NotText and NotReadable return before any line is read, so the list is left as it was.
    switch (reading.kind) {
    case RuleFileReading::Kind::NotText:
        return {FileImport::Outcome::NotText, {}};
    case RuleFileReading::Kind::NotReadable:
        return {FileImport::Outcome::NotReadable, {}};
    case RuleFileReading::Kind::Close: {
        // Both previews are built from the same bytes, so the merchant compares the same lines
        // read in both ways.
        const EncodingQuestion question{ruleFilePreview(bytes, RuleFileEncoding::Utf8),
                                        ruleFilePreview(bytes, RuleFileEncoding::Gbk), reading.encoding};
        // Without a chooser, a close file is treated as cancelled; the chooser may also pick an
        // encoding other than the two it was shown.
        const std::optional<RuleFileEncoding> chosen = choose ? choose(question) : std::nullopt;
        if (!chosen)
            return {FileImport::Outcome::Cancelled, {}};
        encoding = *chosen;
        break;
    }
    case RuleFileReading::Kind::Known:
        break;
    }
    return {FileImport::Outcome::Imported, importLines(keywordList, bytes, encoding)};
}

FileImport importKeywordRulesFromFile(RuleList& keywordList, const std::filesystem::path& file,
                                      const EncodingChooser& choose)
{
    std::string bytes;
    // Any result other than Read, including a partial read, imports nothing and leaves the list
    // untouched.
    if (readWholeFile(file, bytes) != FileReadResult::Read)
        return {FileImport::Outcome::Unreadable, {}};
    return importRuleFileBytes(keywordList, bytes, choose);
}

const std::string& ruleHelpText()
{
    // The static is built on the first call only, and each UTF-8 literal is turned into GBK
    // through gbk().
    static const std::string text = [] {
        const char* const lines[] = {
            "导入示例：",
            "1|1|问题一|回复一",
            "0|0|问题二|回复二",
            "",
            "",
            "注释：",
            "第一列 1-启用 0-禁用",
            "第二列 1-模糊匹配 0-相似匹配 2-精准匹配",
            "第三列 问题",
            "第四列 回复",
            "",
            "",
            "1.导入时重复问题会自动跳过",
            "2.每列使用“|”分割，每行不得少于四列，否则该行自动跳过",
            "3.问题列不得大于20个字，多出部分会被删减（多个关键词使用英文“,”分割）",
            "4.回复列不得大于200个字，多出部分会被删减",
            "",
            "----------------------------------------------------------------------",
            "",
            "模糊匹配解释：",
            "问题关键词设置：你好",
            "买家消息：你好，请问在么？",
            "买家消息中包含你好，并且顺序不变，则匹配成功，反之匹配失败。",
            "",
            "相似匹配解释：",
            "问题关键词设置：你在么",
            "买家消息：你好，请问在么？",
            "买家消息中只要包含你在么，则匹配成功，反之匹配失败。",
            "",
            "规则设置技巧：",
            "关键词尽量简洁，建议不要使用符号、空格等。",
            "比如发什么快递，什么时候发货，等等常用的问题，建议设置机器人卡片",
        };
        std::string joined;
        for (size_t i = 0; i < std::size(lines); ++i) {
            if (i > 0)
                joined += kLineEnd;
            joined += gbk(lines[i]);
        }
        return joined;
    }();
    return text;
}

std::filesystem::path ensureRuleHelpFile(const std::filesystem::path& programDir)
{
    const std::filesystem::path file = programDir / utf8Path("回复规则帮助文档.txt");
    std::error_code error;
    // The file is written only when exists() succeeds and reports no file; if the check itself
    // fails, nothing is written. The path is returned in every case, also when the write fails.
    if (!std::filesystem::exists(file, error) && !error)
        writeFileAtomically(file, ruleHelpText());
    return file;
}

} // namespace korvane

#include "ui/rule_import_export.h"

#include "common/date_time.h"
#include "common/file_io.h"
#include "common/gbk_character.h"
#include "common/integer_text.h"
#include "common/text.h"
#include "ui/rule_editor.h"
#include "ui/rule_texts.h"

#include <algorithm>
#include <iterator>
#include <system_error>
#include <unordered_set>

namespace korvane {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kFieldSeparator = "|";
constexpr int kImportFieldCount = 4;

// A path from a fixed UTF-8 name (Linux file names are UTF-8).
std::filesystem::path utf8Path(std::string_view utf8)
{
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

bool holdsNonAscii(std::string_view bytes)
{
    for (const char byte : bytes) {
        if (static_cast<unsigned char>(byte) >= 0x80)
            return true;
    }
    return false;
}

// Well-formed UTF-8 (RFC 3629): no overlong forms, no surrogates, nothing
// above U+10FFFF.
bool isUtf8(std::string_view bytes)
{
    size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        size_t length = 0;
        unsigned char low = 0x80;   // the range of the second byte
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        if (bytes.size() - i < length)
            return false;
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        if (second < low || second > high)
            return false;
        for (size_t k = 2; k < length; ++k) {
            if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80)
                return false;
        }
        i += length;
    }
    return true;
}

// GBK as code page 936 reads it: ASCII, 0x80 (the euro sign), or a lead byte
// 0x81 to 0xFE with a second byte 0x40 to 0xFE other than 0x7F. A lead byte
// at the very end passes, as a cut last character.
bool isGbk(std::string_view bytes)
{
    for (size_t i = 0, length = 1; i < bytes.size(); i += length) {
        length = gbkCharacterLength(bytes, i);
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (length == 1 && isUnreadableGbkByte(byte) && !(isGbkLeadByte(byte) && i + 1 == bytes.size()))
            return false;
    }
    return true;
}

// A byte that is no GBK character: an undecodable byte, or the mark of a
// character GBK cannot hold that importFileText() put.
bool holdsUnreadableGbk(std::string_view text)
{
    for (size_t i = 0, length = 1; i < text.size(); i += length) {
        length = gbkCharacterLength(text, i);
        if (length == 1 && isUnreadableGbkByte(static_cast<unsigned char>(text[i])))
            return true;
    }
    return false;
}

// How plainly a GBK text is Chinese, for telling the two readings of a file
// apart (a text as it was written scores above a misreading of it): every
// common character (GB2312 level 1) +2, a symbol or full-width form of
// GB2312 rows 1 to 3 +1, a rarer character (level 2), ASCII and the euro
// sign 0; everything else -1: kana, Greek, Cyrillic, pinyin and box drawing
// (rows 4 to 9), the empty rows and user areas, GBK's extensions (rare and
// traditional forms), a byte that is no character and a character GBK cannot
// hold. Read as UTF-8, GBK text gives Greek, Cyrillic and Latin letters with
// marks; read as GBK, UTF-8 text gives mostly extension characters.
int chineseScore(std::string_view text)
{
    int score = 0;
    for (size_t i = 0, length = 1; i < text.size(); i += length) {
        length = gbkCharacterLength(text, i);
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead <= 0x80)
            continue;
        const auto trail = length == 2 ? static_cast<unsigned char>(text[i + 1]) : 0;
        if (trail < 0xA1 || lead < 0xA1 || lead > 0xF7)
            score -= 1;
        else if (lead >= 0xB0 && lead <= 0xD7)
            score += 2;
        else if (lead <= 0xA3)
            score += 1;
        else if (lead < 0xB0)
            score -= 1;
    }
    return score;
}

// Whether UTF-8 bytes hold a CJK ideograph (U+4E00 to U+9FFF, lead bytes
// 0xE4 to 0xE9): a reading as UTF-8 without one is no plainer than GBK.
bool holdsUtf8Ideograph(std::string_view utf8)
{
    for (const char byte : utf8) {
        const auto b = static_cast<unsigned char>(byte);
        if (b >= 0xE4 && b <= 0xE9)
            return true;
    }
    return false;
}

constexpr std::string_view kUtf16LittleEndianMark = "\xFF\xFE";
constexpr std::string_view kUtf16BigEndianMark = "\xFE\xFF";

std::string gbkFromUnicode(std::string_view bytes, int codePage)
{
    return gbkFromUnicodeFile(bytes, codePage, std::string_view(&kUnheldCharacterMark, 1));
}

// A text file holds no zero character, in any encoding.
std::optional<std::string> withoutZeroCharacter(std::string text)
{
    if (text.find('\0') != std::string::npos)
        return std::nullopt;
    return text;
}

const std::string& labelForImportedCode(std::string_view field)
{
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

std::vector<std::string> splitAtSeparator(std::string_view text, std::string_view separator)
{
    std::vector<std::string> pieces;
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

std::string exportKeywordRules(const RuleList& keywordList)
{
    std::string text;
    for (int row = 1; row <= keywordList.rowCount(); ++row) {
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
    return writeFileAtomically(file, exportKeywordRules(keywordList), permissions);
}

ImportTally importKeywordRules(RuleList& keywordList, std::string_view text)
{
    // The keywords already listed, in a set: a search of the list for every
    // line made a large import grow with the square of its lines.
    std::unordered_set<std::string> listed;
    listed.reserve(static_cast<size_t>(keywordList.rowCount()) + text.size() / 32);  // no rehash on the way
    for (int row = 1; row <= keywordList.rowCount(); ++row)
        listed.insert(keywordList.cell(row, kKeywordColumn));
    ImportTally tally;
    // A LF is never the second byte of a GBK character, so the lines are
    // found byte by byte.
    for (size_t start = 0; start < text.size();) {
        const size_t end = std::min(text.find('\n', start), text.size());
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (end < text.size() && line.ends_with('\r'))
            line.remove_suffix(1);
        if (line.empty())
            continue;
        if (holdsUnreadableGbk(line)) {
            ++tally.unheld;
            continue;
        }
        const std::vector<std::string> fields = splitAtSeparator(line, kFieldSeparator);
        if (fields.size() != kImportFieldCount) {
            ++tally.malformed;
            continue;
        }
        std::string keyword = truncateCharacters(fields[2], kKeywordMaxCharacters);
        std::string reply = truncateCharacters(fields[3], kReplyMaxCharacters);
        if (keyword.empty() || reply.empty()) {
            ++tally.malformed;
            continue;
        }
        if (!listed.insert(keyword).second) {
            ++tally.alreadyListed;
            continue;
        }
        const int row = keywordList.rowCount() + 1;
        keywordList.appendRow({readInteger(fields[0]) == 1 ? ruleTexts().enabled : ruleTexts().disabled,
                               std::to_string(row), labelForImportedCode(fields[1]), std::move(keyword),
                               std::move(reply)});
        ++tally.added;
    }
    return tally;
}

std::string importReport(const ImportTally& tally)
{
    const RuleTexts& texts = ruleTexts();
    std::string report = replaceAll(texts.importAdded, "%1", std::to_string(tally.added));
    if (tally.skipped() > 0) {
        std::string reasons;
        for (const auto& [count, reason] : {std::pair{tally.alreadyListed, &texts.importAlreadyListed},
                                            std::pair{tally.malformed, &texts.importMalformed},
                                            std::pair{tally.unheld, &texts.importUnheld}}) {
            if (count == 0)
                continue;
            if (!reasons.empty())
                reasons += texts.listSeparator;
            reasons += replaceAll(*reason, "%1", std::to_string(count));
        }
        const std::string skipped = replaceAll(texts.importSkipped, "%1", std::to_string(tally.skipped()));
        report += replaceAll(skipped, "%2", reasons);
    }
    return report + texts.sentenceEnd;
}

std::optional<std::string> importFileText(std::string_view bytes)
{
    if (bytes.starts_with(kUtf16LittleEndianMark)) {
        bytes.remove_prefix(kUtf16LittleEndianMark.size());
        return withoutZeroCharacter(gbkFromUnicode(bytes, kCodePageUtf16));
    }
    if (bytes.starts_with(kUtf16BigEndianMark)) {
        bytes.remove_prefix(kUtf16BigEndianMark.size());
        return withoutZeroCharacter(gbkFromUnicode(bytes, kCodePageUtf16BigEndian));
    }
    if (bytes.find('\0') != std::string_view::npos)
        return std::nullopt;
    if (bytes.starts_with(kUtf8ByteOrderMark)) {
        bytes.remove_prefix(kUtf8ByteOrderMark.size());
        if (!isUtf8(bytes))
            return std::nullopt;
        return gbkFromUnicode(bytes, kCodePageUtf8);
    }
    if (!holdsNonAscii(bytes))
        return std::string(bytes);
    const bool utf8 = isUtf8(bytes);
    const bool gbk = isGbk(bytes);
    if (!utf8)
        return gbk ? std::optional<std::string>(bytes) : std::nullopt;
    if (gbk && !holdsUtf8Ideograph(bytes))
        return std::string(bytes);
    std::string converted = gbkFromUnicode(bytes, kCodePageUtf8);
    if (!gbk || chineseScore(converted) > chineseScore(bytes))
        return converted;
    return std::string(bytes);
}

FileImport importKeywordRulesFromFile(RuleList& keywordList, const std::filesystem::path& file)
{
    std::string bytes;
    if (readWholeFile(file, bytes) != FileReadResult::Read)
        return {FileImport::Outcome::Unreadable, {}};
    const std::optional<std::string> text = importFileText(bytes);
    if (!text)
        return {FileImport::Outcome::NotText, {}};
    return {FileImport::Outcome::Imported, importKeywordRules(keywordList, *text)};
}

const std::string& ruleHelpText()
{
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
    if (!std::filesystem::exists(file, error) && !error)
        writeFileAtomically(file, ruleHelpText());
    return file;
}

} // namespace korvane

#include "ui/rule_import_export.h"

#include "common/date_time.h"
#include "common/file_io.h"
#include "common/integer_text.h"
#include "common/text.h"
#include "ui/rule_editor.h"
#include "ui/rule_texts.h"

#include <iterator>
#include <system_error>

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

std::string suggestedExportFileName()
{
    return exportFileName(currentDateTime());
}

bool exportKeywordRulesToFile(const RuleList& keywordList, const std::filesystem::path& file)
{
    return writeFileAtomically(file, exportKeywordRules(keywordList));
}

int importKeywordRules(RuleList& keywordList, std::string_view text)
{
    int added = 0;
    for (const std::string& line : splitAtSeparator(text, kLineEnd)) {
        const std::vector<std::string> fields = splitAtSeparator(line, kFieldSeparator);
        if (fields.size() < kImportFieldCount)
            continue;
        std::string keyword = truncateCharacters(fields[2], kKeywordMaxCharacters);
        if (listColumnHasText(keywordList, keyword, kKeywordColumn))
            continue;
        const int row = keywordList.rowCount() + 1;
        keywordList.appendRow({readInteger(fields[0]) == 1 ? ruleTexts().enabled : ruleTexts().disabled,
                               std::to_string(row), labelForImportedCode(fields[1]), std::move(keyword),
                               truncateCharacters(fields[3], kReplyMaxCharacters)});
        ++added;
    }
    return added;
}

int importKeywordRulesFromFile(RuleList& keywordList, const std::filesystem::path& file)
{
    std::string text;
    if (readWholeFile(file, text) != FileReadResult::Read)
        return 0;
    return importKeywordRules(keywordList, text);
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

/*
 * Holds the fixed texts of the rule pages and the three-way mapping between a match kind's label,
 * its stored code and its combo position. Every table is a function-local static, built on its
 * first call and only read afterwards. Label lookups compare against the same gbk() forms the
 * lists are filled with, so a label cell matches byte for byte. A text that matches nothing gets
 * an empty label or position 0, or passes through as its own code.
 */
#include "ui/rule_texts.h"

#include "common/text.h"

namespace korvane {

namespace {

// Combo order; the stored code of each label beside it.
struct MatchKind {
    std::string label;
    std::string code;
};

const std::vector<MatchKind>& matchKinds()
{
    // The vector's order is the combo order, which differs from the code order: position 1 is 模糊匹配
    // with code "1", position 2 is 相似匹配 with "0", and position 3 is 精准匹配 with "2".
    static const std::vector<MatchKind> kinds = {
        {gbk("模糊匹配"), "1"},
        {gbk("相似匹配"), "0"},
        {gbk("精准匹配"), "2"},
    };
    return kinds;
}

const std::string& emptyText()
{
    // A static empty string gives the lookups that return a reference something that outlives the
    // call when they find no match.
    static const std::string empty;
    return empty;
}

} // namespace

const RuleTexts& ruleTexts()
{
    static const RuleTexts texts = {
        .enabled = gbk("启用"),
        .disabled = gbk("禁用"),
        .keywordNewMode = gbk("新建规则"),
        .randomNewMode = gbk("新建"),
        .editMode = gbk("修改"),
        .tooLong = gbk("内容过长"),
        .empty = gbk("内容不能为空"),
        .duplicate = gbk("问题已存在"),
        .separatorRefused = gbk("内容不能包含|"),
        .unheldCharacter = gbk("不支持的字符“%1”(U+%2)"),
        .messageCaption = gbk("信息："),
        .notLocated = gbk("未定位到相关规则"),
        .clearKeywordsQuestion = gbk("确定要清空关键词回复列表吗？"),
        .clearRandomQuestion = gbk("确定要清空随机回复列表吗？"),
        .resetRandomQuestion = gbk("确定要重置随机回复列表吗？"),
        .noKeywordRulesToExport = gbk("未找到关键词回复规则"),
        .notTextFile = gbk("文件不是文本文件，没有导入。"),
        .notReadableEncoding = gbk("文件不是GBK、UTF-8或UTF-16编码的文本，没有导入。"),
        .encodingQuestion = gbk("这个文件按UTF-8和按GBK读出的规则不同，请选择正确的一种：\n\n按UTF-8：\n%1\n\n按GBK：\n%2"),
        .readAsUtf8 = gbk("按UTF-8导入"),
        .readAsGbk = gbk("按GBK导入"),
        .unreadableFile = gbk("文件无法读取，没有导入：\n%1"),
        .exportFailed = gbk("导出失败，无法写入文件：\n%1"),
        .exportLeftOut = gbk("已导出。%1条规则含有GBK无法保存的字符，没有导出。"),
        .importAdded = gbk("已导入%1条规则"),
        .importChanged = gbk("（%1）"),
        .importCut = gbk("截断字段%1个"),
        .importControlCharacters = gbk("删除控制字符%1个"),
        .importSkipped = gbk("，跳过%1行（%2）"),
        .importAlreadyListed = gbk("关键词已存在%1行"),
        .importMalformed = gbk("格式不正确%1行"),
        .importUnheld = gbk("含不支持的字符%1行"),
        .importUnreadable = gbk("含无法识别的字符%1行：第%2行"),
        .listSeparator = gbk("，"),
        .enumerationSeparator = gbk("、"),
        .andMore = gbk("等"),
        .sentenceEnd = gbk("。"),
        .fileFilter = gbk("文本文件(*.txt)|*.txt"),
    };
    return texts;
}

const std::string& statusForFlag(std::string_view flag)
{
    // Only the exact text "1" counts as enabled; "0", "" and "true" all give 禁用.
    return flag == "1" ? ruleTexts().enabled : ruleTexts().disabled;
}

std::string flagForStatus(std::string_view status)
{
    // Any text other than the enabled label, including an empty cell, reads as "0".
    return status == ruleTexts().enabled ? "1" : "0";
}

const std::vector<std::string>& matchComboLabels()
{
    // Built once from matchKinds, so the combo's order and the positions used below cannot
    // diverge.
    static const std::vector<std::string> labels = [] {
        std::vector<std::string> result;
        for (const MatchKind& kind : matchKinds())
            result.push_back(kind.label);
        return result;
    }();
    return labels;
}

const std::string& matchLabelForCode(std::string_view code)
{
    for (const MatchKind& kind : matchKinds()) {
        if (kind.code == code)
            return kind.label;
    }
    return emptyText();
}

std::string matchCodeForLabel(std::string_view label)
{
    for (const MatchKind& kind : matchKinds()) {
        if (kind.label == label)
            return kind.code;
    }
    return std::string(label);
}

int comboPositionForLabel(std::string_view label)
{
    const std::vector<MatchKind>& kinds = matchKinds();
    for (size_t i = 0; i < kinds.size(); ++i) {
        // Positions are 1-based: 相似匹配 sits at index 1 and so returns 2.
        if (kinds[i].label == label)
            return static_cast<int>(i) + 1;
    }
    return 0;
}

const std::string& matchLabelAtComboPosition(int position)
{
    const std::vector<MatchKind>& kinds = matchKinds();
    if (position < 1 || position > static_cast<int>(kinds.size()))
        return emptyText();
    return kinds[static_cast<size_t>(position) - 1].label;
}

} // namespace korvane

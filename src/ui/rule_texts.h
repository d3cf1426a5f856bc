#pragma once

// The fixed texts of the settings window's rule pages (GBK), and the
// relation between a match kind's label in the lists, its stored code and
// its place in the match-type combo.

#include <string>
#include <string_view>
#include <vector>

namespace korvane {

struct RuleTexts {
    // Column 1 of both lists.
    std::string enabled;   // "启用"
    std::string disabled;  // "禁用"

    // Panel modes (the panel's tag text).
    std::string keywordNewMode;  // "新建规则"
    std::string randomNewMode;   // "新建"
    std::string editMode;        // "修改"

    // Counter messages, shown in red.
    std::string tooLong;    // "内容过长"
    std::string empty;      // "内容不能为空"
    std::string duplicate;  // "问题已存在"
    // A keyword or a keyword rule's reply holding the rule file's field
    // separator, which the file cannot carry.
    std::string separatorRefused;  // "内容不能包含|"
    // A box holding a character the rule storage (GBK) cannot hold: %1 is the
    // character (put in by the window, since GBK cannot show it), %2 its code
    // point in hexadecimal.
    std::string unheldCharacter;  // "不支持的字符“%1”(U+%2)"

    // Message boxes (caption messageCaption, owned by the settings window).
    std::string messageCaption;          // "信息："
    std::string notLocated;              // "未定位到相关规则"
    std::string clearKeywordsQuestion;   // "确定要清空关键词回复列表吗？"
    std::string clearRandomQuestion;     // "确定要清空随机回复列表吗？"
    std::string resetRandomQuestion;     // "确定要重置随机回复列表吗？"
    std::string noKeywordRulesToExport;  // "未找到关键词回复规则"
    std::string notTextFile;             // "文件不是文本文件，没有导入。"
    // Most lines fail in every encoding the import reads.
    std::string notReadableEncoding;     // "文件不是GBK、UTF-8或UTF-16编码的文本，没有导入。"
    // A file that reads validly both as UTF-8 and as GBK, the readings close:
    // %1 the first rules read as UTF-8, %2 as GBK; the answers name both.
    std::string encodingQuestion;        // "这个文件按UTF-8和按GBK读出的规则不同，请选择正确的一种：\n\n按UTF-8：\n%1\n\n按GBK：\n%2"
    std::string readAsUtf8;              // "按UTF-8导入"
    std::string readAsGbk;               // "按GBK导入"
    // %1 is the file's path, put in by the window.
    std::string unreadableFile;          // "文件无法读取，没有导入：\n%1"
    std::string exportFailed;            // "导出失败，无法写入文件：\n%1"
    // %1 rows whose texts GBK cannot hold, left out of a written export.
    std::string exportLeftOut;           // "已导出。%1条规则含有GBK无法保存的字符，没有导出。"
    // The import's report (importReport()): "已导入3条规则（截断字段1个，删除控制
    // 字符2个），跳过4行（关键词已存在2行，格式不正确1行，含无法识别的字符1行：第7行）。";
    // counts of 0 are left out.
    std::string importAdded;              // "已导入%1条规则"
    std::string importChanged;            // "（%1）"
    std::string importCut;                // "截断字段%1个"
    std::string importControlCharacters;  // "删除控制字符%1个"
    std::string importSkipped;            // "，跳过%1行（%2）"
    std::string importAlreadyListed;      // "关键词已存在%1行"
    std::string importMalformed;          // "格式不正确%1行"
    std::string importUnheld;             // "含不支持的字符%1行"
    std::string importUnreadable;         // "含无法识别的字符%1行：第%2行"
    std::string listSeparator;            // "，"
    std::string enumerationSeparator;     // "、"
    std::string andMore;                  // "等"
    std::string sentenceEnd;              // "。"

    // The file dialog of import and export.
    std::string fileFilter;  // "文本文件(*.txt)|*.txt"
};

// Built once; safe to call from any thread.
const RuleTexts& ruleTexts();

// The status cell of a stored enabled flag: "启用" for "1", "禁用" otherwise.
const std::string& statusForFlag(std::string_view flag);
// The stored flag of a status cell: "1" for "启用", "0" otherwise.
std::string flagForStatus(std::string_view status);

// The match-type combo's labels in combo order: "模糊匹配", "相似匹配",
// "精准匹配" (positions 1, 2, 3; position 1 is the default).
const std::vector<std::string>& matchComboLabels();

// The label of a stored code ("0" 相似匹配, "1" 模糊匹配, "2" 精准匹配);
// empty for any other text.
const std::string& matchLabelForCode(std::string_view code);

// The stored code of a label; a text that is none of the three labels is
// its own code (a rule loaded with an unknown code is saved as it shows).
std::string matchCodeForLabel(std::string_view label);

// The combo position of a label, 1 to 3, or 0 for any other text.
int comboPositionForLabel(std::string_view label);

// The label at a combo position; empty outside 1 to 3.
const std::string& matchLabelAtComboPosition(int position);

} // namespace korvane

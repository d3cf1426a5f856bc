#pragma once

// What the settings window decides without Qt: the values its controls show
// and "确定" writes, the page offsets, the seconds box's correction, the
// match-type help's pages, the rule lists' load and save, and its fixed
// texts. The window shows these results and forwards its events.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

class RuleList;
class RuleStore;
class SettingsStore;

// The controls of the settings and what they show.
struct SettingsWindowValues {
    bool keywordsReply = false;           // 启用关键词回复
    bool randomReply = false;             // 启用随机回复
    bool randomCharacter = false;         // 尾部随机文字 of the random replies
    bool keywordRandomCharacter = false;  // 尾部随机文字 of the keyword replies
    bool randomReplyText = false;         // 随机文本 (else 随机表情)
    bool delayReply = false;              // 启用延迟回复
    bool mobileMode = false;              // 手机端模式 (else PC端模式)
    std::string delayReplyTime;           // the seconds box's text (GBK)
    bool operator==(const SettingsWindowValues&) const = default;
};

// The values as the store's readers give them (the seconds already clamped).
SettingsWindowValues readSettingsWindowValues(const SettingsStore& settings);

// "确定", steps 1 and 2: of the eight settings, those the user changed in the
// window (values differing from `opened`, what the window showed when it
// opened), in the fixed order keywords-reply, random-reply, random-character,
// keyword-random-character, random-reply-text, delay-reply, mobile-mode,
// delay-reply-time (switches as "true"/"false", the seconds as the box's
// text); then random-reply-expression (also when empty). A setting left as it
// was is not written: the floating bar's menu writes the reply switches while
// the window is open, and "确定" must not undo that. Each is written even when
// one before it failed; false when any could not be written (a folder that
// cannot be written, for example).
bool writeSettingsWindowValues(const SettingsStore& settings, const SettingsWindowValues& values,
                               const SettingsWindowValues& opened, std::string_view disabledEmoji);

// The seconds box lost the focus: its text read as an integer (a text
// without a number is 0); 59 or less gives "60", 181 or more "180", and
// anything from 60 to 180 keeps the text as typed.
std::string clampedDelayText(std::string_view typed);

// The pages of the settings window, selected in its page list (rows 1 to 4).
inline constexpr int kSettingsPageCount = 4;
// The top of the tall right panel that shows page 1 to 4: 36, -344, -760,
// -1176; nothing for other rows.
std::optional<int> settingsPageTop(int row);

// The rule tables the window read when it opened. A table it could not read
// showed an empty list, which must never replace the table's rules.
struct LoadedRuleTables {
    bool keywordRules = false;
    bool randomReplies = false;
    bool operator==(const LoadedRuleTables&) const = default;
};

// Fills both lists from the window's own connection, in ID order; a closed
// connection or a table that cannot be read leaves its list empty and is
// not counted as read.
LoadedRuleTables loadRuleLists(RuleStore& store, RuleList& keywordList, RuleList& randomList);

// What the window says once it shows when a table could not be read: one
// line (GBK) per such table, joined by CR LF; nothing when both were read.
std::optional<std::string> unreadRuleTablesMessage(LoadedRuleTables loaded);

// "确定", steps 3 to 5: the tables that were read emptied and every row of
// their lists inserted again in list order, as one transaction; a table that
// was not read keeps its rows. False when the connection is closed or the
// save failed; both tables then hold what they held before.
bool saveRuleLists(RuleStore& store, const RuleList& keywordList, const RuleList& randomList,
                   LoadedRuleTables loaded);

// The match-type help picture over the whole window: the icon shows it at
// its current page (1 the first time); each click on it moves to the next
// page, and a click on the last page hides it and goes back to page 1.
class MatchHelpPicture final
{
public:
    bool isShown() const { return m_shown; }
    int page() const { return m_page; }
    void show() { m_shown = true; }
    void click();

private:
    bool m_shown = false;
    int m_page = 1;
};

struct SettingsWindowTexts {
    std::string captionSuffix;         // " - 系统设置"
    std::string runLogMissing;         // "未找到运行日志文件"
    std::string clearMissLogQuestion;  // "确定要清空关键词回复失败日志吗？"
    std::string lastEmojiRefusal;      // "对不起,随机表情不能全部禁用!"
    std::string databaseFailure;       // "系统设置-连接数据库失败" (operation log)
    std::string saveFailure;           // "回复规则保存失败，请重试。" (the settings or rules could not be written)
    std::string keywordReadFailure;    // "关键词回复规则读取失败，这个列表的修改不会保存。"
    std::string randomReadFailure;     // "随机回复读取失败，这个列表的修改不会保存。"
};

// GBK texts, built once.
const SettingsWindowTexts& settingsWindowTexts();

// What the window says when "确定" could not save (GBK): when the account folder cannot be
// written, "保存失败：文件夹“" path "”不能写入，再试也无法保存。请检查这个文件夹的权限和磁盘空间。"
// (trying again cannot help); else saveFailure, for a failure that may pass.
std::string saveFailureMessage(const std::filesystem::path& accountDir);

// The caption and frame title: the shop name followed by " - 系统设置".
std::string settingsWindowCaption(std::string_view shopName);

} // namespace korvane

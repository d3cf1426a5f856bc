#pragma once

// What the settings window decides without Qt: the values its controls show
// and "确定" writes, the page offsets, the seconds box's correction, the
// match-type help's pages, the rule lists' load and save, and its fixed
// texts. The window shows these results and forwards its events.

#include "core/rule_store.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

class RuleList;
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

// Why a part of "确定" (the settings, or the rules) could not be saved.
enum class SaveProblem {
    None,
    FolderNotWritable,  // the account folder cannot be written (permissions, a full disk, gone)
    FileNotWritable,    // the file itself cannot be written (read-only, a folder in its place)
    DatabaseDamaged,
    DatabaseBusy,       // another program holds the database; later it may work
    DiskFull,
    Unknown,
};

// What "确定" did with one part: nothing to write (the user changed nothing of it), written, or
// failed, with why and the folder or file that names it.
struct PartSave {
    enum class Outcome { Unchanged, Saved, Failed };
    Outcome outcome = Outcome::Unchanged;
    SaveProblem problem = SaveProblem::None;
    std::filesystem::path where;
    bool operator==(const PartSave&) const = default;
};

// "确定", steps 1 and 2: of the eight settings, those the user changed in the
// window (values differing from `opened`, what the window showed when it
// opened), in the fixed order keywords-reply, random-reply, random-character,
// keyword-random-character, random-reply-text, delay-reply, mobile-mode,
// delay-reply-time (switches as "true"/"false", the seconds as the box's
// text); then random-reply-expression when the emoji choice changed. A
// setting left as it was is not written: the floating bar's menu writes the
// reply switches while the window is open, and "确定" must not undo that; with
// nothing changed nothing is written, and a missing system.ini stays missing.
// Each is written even when one before it failed. Failed when any could not
// be written, naming the folder when it cannot be written, else the file.
PartSave saveSettingsWindowValues(const SettingsStore& settings, const SettingsWindowValues& values,
                                  const SettingsWindowValues& opened, std::string_view disabledEmoji,
                                  std::string_view openedDisabledEmoji);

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
    // Why the window's connection did not open; None when it did.
    RuleStoreFailure connection = RuleStoreFailure::None;
    // What each list would store as it was read: a list still holding that is not written.
    std::vector<KeywordRule> keywordRows{};
    std::vector<RandomReply> randomRows{};
};

// Fills both lists from the window's own connection, in ID order; a closed
// connection or a table that cannot be read leaves its list empty and is
// not counted as read. A text GBK cannot hold shows "?" in its cell and is
// kept as stored beside it (RuleList::storedText).
LoadedRuleTables loadRuleLists(RuleStore& store, RuleList& keywordList, RuleList& randomList);

// What the window says once it shows when rules could not be read (GBK):
// when the connection did not open, why (naming the database file) and that
// changes to the rules will not be saved, while the settings will; else one
// line per table that could not be read, joined by CR LF; nothing when both
// were read.
std::optional<std::string> unreadRuleTablesMessage(const LoadedRuleTables& loaded,
                                                   const std::filesystem::path& databasePath);

// "确定", steps 3 to 5: each table that was read and whose list the user
// changed is emptied and every row of its list inserted again in list order,
// both as one transaction; a table that was not read, or whose list is as it
// was read, keeps its rows (and a row whose text GBK cannot hold is written
// as it was read unless the user changed that text). Once saved, the lists
// as saved count as read. Failed when the save failed (both tables then hold
// what they held before), with why, as the database and the folder tell it.
PartSave saveRuleLists(RuleStore& store, const RuleList& keywordList, const RuleList& randomList,
                       LoadedRuleTables& loaded, const std::filesystem::path& databasePath);

// What the window says after "确定" when a part failed (GBK): for each part
// that failed, what failed and why ("设置保存失败：…", "回复规则保存失败：…", one
// line for both when the reason is the same), then what was saved ("设置已保存。",
// "回复规则已保存。"). Nothing when no part failed: the window closes.
std::optional<std::string> saveFailureMessage(const PartSave& settings, const PartSave& rules);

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
    std::string keywordReadFailure;    // "关键词回复规则读取失败，这个列表的修改不会保存。"
    std::string randomReadFailure;     // "随机回复读取失败，这个列表的修改不会保存。"
};

// GBK texts, built once.
const SettingsWindowTexts& settingsWindowTexts();

// The caption and frame title: the shop name followed by " - 系统设置".
std::string settingsWindowCaption(std::string_view shopName);

} // namespace korvane

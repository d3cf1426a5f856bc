/*
 * Keeps the settings window's decisions in plain functions. It reads and writes the switches and
 * the delay seconds through SettingsStore, loads and saves the two rule lists through RuleStore,
 * and turns save failures into GBK messages. loadRuleLists records in LoadedRuleTables what was
 * read; saveRuleLists later compares the lists against that record and updates the record after a
 * successful write. Each save returns a PartSave, and saveFailureMessage combines the settings'
 * PartSave and the rules' PartSave into one message. Reading and saving both walk kSwitches, so
 * they cover the same seven switches in the same order.
 */
#include "ui/settings_window_logic.h"

#include "common/file_io.h"
#include "common/integer_text.h"
#include "common/text.h"
#include "core/builtin_resources.h"
#include "core/rule_store.h"
#include "core/settings_store.h"
#include "ui/rule_rows.h"

#include <array>
#include <utility>

namespace korvane {

namespace {

// The window's switches, in the order "确定" writes them.
constexpr std::array<std::pair<Setting, bool SettingsWindowValues::*>, 7> kSwitches{{
    {Setting::KeywordsReply, &SettingsWindowValues::keywordsReply},
    {Setting::RandomReply, &SettingsWindowValues::randomReply},
    {Setting::RandomCharacter, &SettingsWindowValues::randomCharacter},
    {Setting::KeywordRandomCharacter, &SettingsWindowValues::keywordRandomCharacter},
    {Setting::RandomReplyText, &SettingsWindowValues::randomReplyText},
    {Setting::DelayReply, &SettingsWindowValues::delayReply},
    {Setting::MobileMode, &SettingsWindowValues::mobileMode},
}};

} // namespace

SettingsWindowValues readSettingsWindowValues(const SettingsStore& settings)
{
    SettingsWindowValues values;
    // Each entry holds a pointer to member, so values.*value is the bool field paired with that
    // setting.
    for (const auto& [setting, value] : kSwitches)
        values.*value = settings.readSwitch(setting);
    values.delayReplyTime = std::to_string(settings.readNumber(Setting::DelayReplyTime));
    return values;
}

namespace {

// A part that could not be saved: the folder when nothing can be written in it, else the file.
PartSave failedWrite(const std::filesystem::path& file, SaveProblem fileProblem)
{
    const std::filesystem::path folder = file.parent_path();
    // The folder is checked first; when nothing can be created in it, the problem is reported
    // against the folder rather than the file.
    if (!canCreateFilesIn(folder))
        return {PartSave::Outcome::Failed, SaveProblem::FolderNotWritable, folder};
    return {PartSave::Outcome::Failed, fileProblem, file};
}

PartSave failedRuleSave(RuleStoreFailure failure, const std::filesystem::path& databasePath)
{
    switch (failure) {
    case RuleStoreFailure::Busy:
        return {PartSave::Outcome::Failed, SaveProblem::DatabaseBusy, {}};
    case RuleStoreFailure::DiskFull:
        return {PartSave::Outcome::Failed, SaveProblem::DiskFull, {}};
    case RuleStoreFailure::Damaged:
        return {PartSave::Outcome::Failed, SaveProblem::DatabaseDamaged, databasePath};
    case RuleStoreFailure::ReadOnly:
        // A read-only database also goes through the folder check, so a folder that cannot be
        // written is named ahead of the file.
        return failedWrite(databasePath, SaveProblem::FileNotWritable);
    case RuleStoreFailure::None:
    case RuleStoreFailure::Missing:
    case RuleStoreFailure::Other:
        break;
    }
    // Missing, Other and None end here: the folder is named if it cannot be written, else the
    // database file with Unknown, which problemText turns into a plain retry line.
    return failedWrite(databasePath, SaveProblem::Unknown);
}

} // namespace

PartSave saveSettingsWindowValues(const SettingsStore& settings, const SettingsWindowValues& values,
                                  const SettingsWindowValues& opened, std::string_view disabledEmoji,
                                  std::string_view openedDisabledEmoji)
{
    // Every changed value is written, also after one that failed.
    bool changed = false;
    bool written = true;
    const auto write = [&](Setting setting, auto value) {
        changed = true;
        // The write call comes before "&& written", so an earlier failed write cannot
        // short-circuit the later ones.
        written = settings.write(setting, value) && written;
    };
    for (const auto& [setting, value] : kSwitches) {
        if (values.*value != opened.*value)
            write(setting, values.*value);
    }
    if (values.delayReplyTime != opened.delayReplyTime)
        write(Setting::DelayReplyTime, std::string_view(values.delayReplyTime));
    if (disabledEmoji != openedDisabledEmoji)
        write(Setting::RandomReplyExpression, disabledEmoji);
    // Nothing differed, so the result is Unchanged and the settings file is never touched.
    if (!changed)
        return {};
    if (written)
        return {PartSave::Outcome::Saved, SaveProblem::None, {}};
    return failedWrite(settings.filePath(), SaveProblem::FileNotWritable);
}

std::string clampedDelayText(std::string_view typed)
{
    // Worked values: "45" gives "60", "200" gives "180", and "120" stays "120" as typed.
    const int seconds = readInteger(typed);
    if (seconds <= 59)
        return "60";
    if (seconds >= 181)
        return "180";
    return std::string(typed);
}

std::optional<int> settingsPageTop(int row)
{
    static constexpr std::array<int, kSettingsPageCount> tops{36, -344, -760, -1176};
    if (row < 1 || row > kSettingsPageCount)
        return std::nullopt;
    // Row 2 maps to index 1, which gives -344.
    return tops[static_cast<size_t>(row - 1)];
}

LoadedRuleTables loadRuleLists(RuleStore& store, RuleList& keywordList, RuleList& randomList)
{
    // Both lists are emptied first, so a table that fails to read below stays empty instead of
    // holding old rows.
    keywordList.clear();
    randomList.clear();
    LoadedRuleTables loaded;
    if (!store.isOpen()) {
        loaded.connection =
            store.lastFailure() == RuleStoreFailure::None ? RuleStoreFailure::Other : store.lastFailure();
        return loaded;
    }
    if (const auto rules = store.readKeywordTable()) {
        fillKeywordRuleList(keywordList, *rules);
        loaded.keywordRules = true;
        // The baseline is rebuilt from the filled list instead of being copied from the table, so
        // saveRuleLists compares like with like. A stored flag "2" shows as 禁用 and comes back as
        // "0", and the rebuilt rows carry id 0, yet an untouched list still equals this baseline.
        loaded.keywordRows = keywordRulesFromList(keywordList);
    }
    if (const auto replies = store.readRandomTable()) {
        fillRandomReplyList(randomList, *replies);
        loaded.randomReplies = true;
        loaded.randomRows = randomRepliesFromList(randomList);
    }
    return loaded;
}

std::optional<std::string> unreadRuleTablesMessage(const LoadedRuleTables& loaded,
                                                   const std::filesystem::path& databasePath)
{
    // A connection failure replaces the per-table lines, since neither table was read.
    if (loaded.connection != RuleStoreFailure::None) {
        const std::string file = gbk("数据库文件“") + utf8ToAnsi(databasePath.string());
        std::string why;
        switch (loaded.connection) {
        case RuleStoreFailure::Missing:
            why = file + gbk("”不存在");
            break;
        case RuleStoreFailure::Damaged:
            why = file + gbk("”已损坏");
            break;
        case RuleStoreFailure::Busy:
            why = file + gbk("”正被其他程序使用");
            break;
        default:
            why = file + gbk("”无法打开");
            break;
        }
        return gbk("无法读取回复规则：") + why + gbk("。这次对回复规则的修改不会保存，设置仍可保存。");
    }
    std::string message;
    if (!loaded.keywordRules)
        message += settingsWindowTexts().keywordReadFailure;
    if (!loaded.randomReplies)
        message += (message.empty() ? "" : "\r\n") + settingsWindowTexts().randomReadFailure;
    if (message.empty())
        return std::nullopt;
    return message;
}

PartSave saveRuleLists(RuleStore& store, const RuleList& keywordList, const RuleList& randomList,
                       LoadedRuleTables& loaded, const std::filesystem::path& databasePath)
{
    // A table that was not read showed nothing of its rows; one whose list is as it was read
    // has nothing to save.
    std::vector<KeywordRule> rules = keywordRulesFromList(keywordList);
    std::vector<RandomReply> replies = randomRepliesFromList(randomList);
    const bool saveRules = loaded.keywordRules && rules != loaded.keywordRows;
    const bool saveReplies = loaded.randomReplies && replies != loaded.randomRows;
    if (!saveRules && !saveReplies)
        return {};
    // Only the changed tables are passed, and the other argument is null. On failure, a store that
    // is no longer open is reported as Other, which failedRuleSave sends through the folder check.
    if (!store.replaceRules(saveRules ? &rules : nullptr, saveReplies ? &replies : nullptr))
        return failedRuleSave(store.isOpen() ? store.lastFailure() : RuleStoreFailure::Other, databasePath);
    // The baseline moves only after success, so a failed save leaves it as read and the next 确定
    // tries again; after a success, a second 确定 with no further changes writes nothing.
    if (saveRules)
        loaded.keywordRows = std::move(rules);
    if (saveReplies)
        loaded.randomRows = std::move(replies);
    return {PartSave::Outcome::Saved, SaveProblem::None, {}};
}

namespace {

// Why a part could not be saved and what the user can do, as the message says it; empty when
// nothing better than trying again can be said.
std::string problemText(const PartSave& part)
{
    const std::string where = utf8ToAnsi(part.where.string());
    // Busy and DiskFull carry no path, so where is empty for them and their texts do not use it.
    switch (part.problem) {
    case SaveProblem::FolderNotWritable:
        return gbk("文件夹“") + where + gbk("”不能写入，再试也无法保存。请检查这个文件夹的权限和磁盘空间。");
    case SaveProblem::FileNotWritable:
        return gbk("文件“") + where + gbk("”不能写入，再试也无法保存。请检查这个文件的权限。");
    case SaveProblem::DatabaseDamaged:
        return gbk("数据库文件“") + where + gbk("”已损坏，再试也无法保存。");
    case SaveProblem::DatabaseBusy:
        return gbk("数据库文件正被其他程序使用，请稍后再试。");
    case SaveProblem::DiskFull:
        return gbk("磁盘空间不足，请清理磁盘后再试。");
    case SaveProblem::None:
    case SaveProblem::Unknown:
        break;
    }
    return {};
}

std::string failureLine(const std::string& part, const std::string& why)
{
    return why.empty() ? part + gbk("保存失败，请重试。") : part + gbk("保存失败：") + why;
}

} // namespace

std::optional<std::string> saveFailureMessage(const PartSave& settings, const PartSave& rules)
{
    const bool settingsFailed = settings.outcome == PartSave::Outcome::Failed;
    const bool rulesFailed = rules.outcome == PartSave::Outcome::Failed;
    if (!settingsFailed && !rulesFailed)
        return std::nullopt;
    const std::string settingsPart = gbk("设置");
    const std::string rulesPart = gbk("回复规则");
    std::vector<std::string> lines;
    // Two Unknown failures both give empty texts, so they share one retry line,
    // "设置和回复规则保存失败，请重试。".
    if (settingsFailed && rulesFailed && problemText(settings) == problemText(rules)) {
        lines.push_back(failureLine(settingsPart + gbk("和") + rulesPart, problemText(settings)));
    } else {
        if (settingsFailed)
            lines.push_back(failureLine(settingsPart, problemText(settings)));
        if (rulesFailed)
            lines.push_back(failureLine(rulesPart, problemText(rules)));
    }
    // For example, settings Saved and rules DatabaseBusy give the rules' failure line first, then
    // "设置已保存。".
    if (settings.outcome == PartSave::Outcome::Saved)
        lines.push_back(settingsPart + gbk("已保存。"));
    if (rules.outcome == PartSave::Outcome::Saved)
        lines.push_back(rulesPart + gbk("已保存。"));
    std::string message;
    for (const std::string& line : lines)
        message += (message.empty() ? "" : "\n") + line;
    return message;
}

void MatchHelpPicture::click()
{
    if (!m_shown)
        return;
    // Clicks while the picture is hidden do nothing; on the last page the picture hides, and the
    // next show starts again at page 1.
    if (m_page >= kMatchHelpPageCount) {
        m_shown = false;
        m_page = 1;
    } else {
        ++m_page;
    }
}

const SettingsWindowTexts& settingsWindowTexts()
{
    // The texts are given by position, so their order must match the field order of
    // SettingsWindowTexts.
    static const SettingsWindowTexts texts{
        gbk(" - 系统设置"),
        gbk("未找到运行日志文件"),
        gbk("确定要清空关键词回复失败日志吗？"),
        gbk("对不起,随机表情不能全部禁用!"),
        gbk("系统设置-连接数据库失败"),
        gbk("关键词回复规则读取失败，这个列表的修改不会保存。"),
        gbk("随机回复读取失败，这个列表的修改不会保存。"),
    };
    return texts;
}

std::string settingsWindowCaption(std::string_view shopName)
{
    return std::string(shopName) + settingsWindowTexts().captionSuffix;
}

} // namespace korvane

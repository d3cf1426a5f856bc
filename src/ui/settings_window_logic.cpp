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
    for (const auto& [setting, value] : kSwitches)
        values.*value = settings.readSwitch(setting);
    values.delayReplyTime = std::to_string(settings.readNumber(Setting::DelayReplyTime));
    return values;
}

bool writeSettingsWindowValues(const SettingsStore& settings, const SettingsWindowValues& values,
                               const SettingsWindowValues& opened, std::string_view disabledEmoji)
{
    // Every changed value is written, also after one that failed.
    bool written = true;
    for (const auto& [setting, value] : kSwitches) {
        if (values.*value != opened.*value)
            written = settings.write(setting, values.*value) && written;
    }
    if (values.delayReplyTime != opened.delayReplyTime)
        written = settings.write(Setting::DelayReplyTime, values.delayReplyTime) && written;
    written = settings.write(Setting::RandomReplyExpression, disabledEmoji) && written;
    return written;
}

std::string clampedDelayText(std::string_view typed)
{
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
    return tops[static_cast<size_t>(row - 1)];
}

LoadedRuleTables loadRuleLists(RuleStore& store, RuleList& keywordList, RuleList& randomList)
{
    keywordList.clear();
    randomList.clear();
    LoadedRuleTables loaded;
    if (!store.isOpen())
        return loaded;
    if (const auto rules = store.readKeywordTable()) {
        fillKeywordRuleList(keywordList, *rules);
        loaded.keywordRules = true;
    }
    if (const auto replies = store.readRandomTable()) {
        fillRandomReplyList(randomList, *replies);
        loaded.randomReplies = true;
    }
    return loaded;
}

std::optional<std::string> unreadRuleTablesMessage(LoadedRuleTables loaded)
{
    std::string message;
    if (!loaded.keywordRules)
        message += settingsWindowTexts().keywordReadFailure;
    if (!loaded.randomReplies)
        message += (message.empty() ? "" : "\r\n") + settingsWindowTexts().randomReadFailure;
    if (message.empty())
        return std::nullopt;
    return message;
}

bool saveRuleLists(RuleStore& store, const RuleList& keywordList, const RuleList& randomList,
                   LoadedRuleTables loaded)
{
    // A connection that did not open (a folder that cannot be written, a damaged database)
    // stores nothing, which the window must say.
    if (!store.isOpen())
        return false;
    if (!loaded.keywordRules && !loaded.randomReplies)
        return true;
    const std::vector<KeywordRule> rules = keywordRulesFromList(keywordList);
    const std::vector<RandomReply> replies = randomRepliesFromList(randomList);
    return store.replaceRules(loaded.keywordRules ? &rules : nullptr, loaded.randomReplies ? &replies : nullptr);
}

void MatchHelpPicture::click()
{
    if (!m_shown)
        return;
    if (m_page >= kMatchHelpPageCount) {
        m_shown = false;
        m_page = 1;
    } else {
        ++m_page;
    }
}

const SettingsWindowTexts& settingsWindowTexts()
{
    static const SettingsWindowTexts texts{
        gbk(" - 系统设置"),
        gbk("未找到运行日志文件"),
        gbk("确定要清空关键词回复失败日志吗？"),
        gbk("对不起,随机表情不能全部禁用!"),
        gbk("系统设置-连接数据库失败"),
        gbk("回复规则保存失败，请重试。"),
        gbk("关键词回复规则读取失败，这个列表的修改不会保存。"),
        gbk("随机回复读取失败，这个列表的修改不会保存。"),
    };
    return texts;
}

std::string saveFailureMessage(const std::filesystem::path& accountDir)
{
    if (canCreateFilesIn(accountDir))
        return settingsWindowTexts().saveFailure;
    return gbk("保存失败：文件夹“") + utf8ToAnsi(accountDir.string())
           + gbk("”不能写入，再试也无法保存。请检查这个文件夹的权限和磁盘空间。");
}

std::string settingsWindowCaption(std::string_view shopName)
{
    return std::string(shopName) + settingsWindowTexts().captionSuffix;
}

} // namespace korvane

#include "ui/settings_window_logic.h"

#include "autoreply/reply_choice.h"
#include "common/file_io.h"
#include "common/integer_text.h"
#include "common/text.h"
#include "core/builtin_resources.h"
#include "core/rule_store.h"
#include "core/settings_store.h"
#include "ui/rule_rows.h"

#include <array>
#include <fstream>

namespace korvane {

SettingsWindowValues readSettingsWindowValues(const SettingsStore& settings)
{
    SettingsWindowValues values;
    values.keywordsReply = settings.readKeywordsReply();
    values.randomReply = settings.readRandomReply();
    values.delayReply = settings.readDelayReply();
    values.randomCharacter = settings.readRandomCharacter();
    values.keywordRandomCharacter = settings.readKeywordRandomCharacter();
    values.randomReplyText = settings.readRandomReplyText();
    values.mobileMode = settings.readMobileMode();
    values.delayReplyTime = settings.readDelayReplyTime();
    return values;
}

bool writeSettingsWindowValues(const SettingsStore& settings, const SettingsWindowValues& values,
                               std::string_view disabledEmoji)
{
    const std::array<std::pair<Setting, bool>, 7> switches{{
        {Setting::KeywordsReply, values.keywordsReply},
        {Setting::RandomReply, values.randomReply},
        {Setting::RandomCharacter, values.randomCharacter},
        {Setting::KeywordRandomCharacter, values.keywordRandomCharacter},
        {Setting::RandomReplyText, values.randomReplyText},
        {Setting::DelayReply, values.delayReply},
        {Setting::MobileMode, values.mobileMode},
    }};
    // Every value is written, also after one that failed.
    bool written = true;
    for (const auto& [setting, on] : switches)
        written = settings.writeSwitch(setting, on) && written;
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

std::optional<std::string> readMissLog(const AppState& state)
{
    const std::filesystem::path file = missLogFile(state);
    std::string text;
    if (file.empty() || readWholeFile(file, text) != FileReadResult::Read)
        return std::nullopt;
    return text;
}

bool clearMissLog(const AppState& state)
{
    const std::filesystem::path file = missLogFile(state);
    if (file.empty())
        return false;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    return static_cast<bool>(out);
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

std::string settingsWindowCaption(std::string_view shopName)
{
    return std::string(shopName) + settingsWindowTexts().captionSuffix;
}

} // namespace korvane

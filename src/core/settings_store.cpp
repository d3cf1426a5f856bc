#include "core/settings_store.h"

#include "common/integer_text.h"
#include "core/account_storage.h"
#include "core/app_state.h"
#include "core/ini_file.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>

namespace korvane {

namespace {

constexpr std::string_view kSection = "system";
constexpr std::string_view kFileName = "system.ini";

struct Range {
    int minimum = std::numeric_limits<int>::min();
    int maximum = std::numeric_limits<int>::max();
};

struct SettingSpec {
    Setting setting;
    std::string_view key;
    std::string_view fallback;  // the text a read gives when the key is absent
    Range range;                // numbers: what a read brings the value into
};

// Every key of system.ini with its default and, for numbers, its range.
constexpr std::array kSettings{
    SettingSpec{Setting::KeywordsReply, "keywords-reply", "false", {}},
    SettingSpec{Setting::RandomReply, "random-reply", "false", {}},
    SettingSpec{Setting::DelayReply, "delay-reply", "false", {}},
    SettingSpec{Setting::DelayReplyTime, "delay-reply-time", "120", Range{60, 180}},
    SettingSpec{Setting::RandomCharacter, "random-character", "false", {}},
    SettingSpec{Setting::KeywordRandomCharacter, "keyword-random-character", "false", {}},
    SettingSpec{Setting::RandomReplyText, "random-reply-text", "true", {}},
    SettingSpec{Setting::MobileMode, "mobile-mode", "true", {}},
    SettingSpec{Setting::RandomReplyExpression, "random-reply-expression", "", {}},
    SettingSpec{Setting::AutoRefresh, "auto_refresh", "false", {}},
    SettingSpec{Setting::TimedRefresh, "timed_refresh", "true", {}},
    SettingSpec{Setting::RandomRefresh, "random_refresh", "", {}},
    SettingSpec{Setting::TimedRefreshTime, "timed_refresh_time", "10", Range{10, 999}},
    SettingSpec{Setting::RandomRefreshMin, "random_refresh_time", "10", Range{10, 999}},
    SettingSpec{Setting::RandomRefreshMax, "random_refresh1_time", "30", Range{10, 999}},
    SettingSpec{Setting::DataUpdate, "data-update", "", {}},
};

constexpr bool tableInEnumOrder()
{
    for (size_t i = 0; i < kSettings.size(); ++i) {
        if (static_cast<size_t>(kSettings[i].setting) != i)
            return false;
    }
    return true;
}
static_assert(tableInEnumOrder(), "kSettings must list every Setting in enum order");

const SettingSpec& spec(Setting setting)
{
    return kSettings[static_cast<size_t>(setting)];
}

} // namespace

SettingsStore::SettingsStore(const AppState& state)
    : m_state(state)
{
}

std::filesystem::path SettingsStore::filePath() const
{
    const std::filesystem::path dir = m_state.accountDir.get();
    return dir.empty() ? dir : dir / kFileName;
}

std::string SettingsStore::readText(Setting setting) const
{
    const SettingSpec& s = spec(setting);
    const std::filesystem::path file = filePath();
    if (file.empty())
        return std::string(s.fallback);
    return readIniString(file, kSection, s.key, s.fallback);
}

bool SettingsStore::readSwitch(Setting setting) const
{
    return readText(setting) == "true";
}

int SettingsStore::readNumber(Setting setting) const
{
    const Range range = spec(setting).range;
    return std::clamp(readInteger(readText(setting)), range.minimum, range.maximum);
}

bool SettingsStore::isEmojiDisabled(int emojiNumber) const
{
    // Emoji numbers start at 1: an empty element or one that reads as 0
    // disables nothing.
    if (emojiNumber < 1)
        return false;
    const std::string list = readText(Setting::RandomReplyExpression);
    std::string_view rest = list;
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        if (readInteger(rest.substr(0, comma)) == emojiNumber)
            return true;
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
    return false;
}

bool SettingsStore::write(Setting setting, std::string_view text) const
{
    // Once another account is signed in, a change made now would be made for that account's
    // shop in the first account's file.
    if (isAnotherAccountSignedIn(m_state))
        return false;
    const std::filesystem::path file = filePath();
    // Blanks around a value mean nothing to its reader (a box's " 95" is the number 95); the
    // file keeps the value as it reads.
    return !file.empty() && writeIniString(file, kSection, spec(setting).key, trimBlanks(text));
}

bool SettingsStore::write(Setting setting, bool on) const
{
    return write(setting, on ? std::string_view("true") : std::string_view("false"));
}

} // namespace korvane

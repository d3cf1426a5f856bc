#include "core/settings_store.h"

#include "common/integer_text.h"
#include "core/app_state.h"
#include "core/ini_file.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>

namespace korvane {

namespace {

constexpr std::string_view kSection = "system";
constexpr std::string_view kFileName = "system.ini";

struct Range {
    int minimum;
    int maximum;
};

struct SettingSpec {
    Setting setting;
    std::string_view key;
    std::string_view fallback;    // the text a reader uses when the key is absent
    std::optional<Range> clamp;   // numbers: the range a reader brings the value into
};

// Every key of system.ini with its default and, for numbers, its clamp.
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

constexpr std::string_view switchText(bool on)
{
    return on ? "true" : "false";
}

} // namespace

std::string_view settingKey(Setting setting)
{
    return spec(setting).key;
}

SettingsStore::SettingsStore(const AppState& state)
    : m_state(state)
{
}

std::filesystem::path SettingsStore::filePath() const
{
    const std::filesystem::path dir = m_state.accountDir.get();
    return dir.empty() ? dir : dir / kFileName;
}

namespace {

// The stored text of a setting, or its default (also before the account
// folder is known).
std::string readText(const std::filesystem::path& file, Setting setting)
{
    const SettingSpec& s = spec(setting);
    if (file.empty())
        return std::string(s.fallback);
    return readIniString(file, kSection, s.key, s.fallback);
}

// On only for the exact text "true".
bool readSwitch(const std::filesystem::path& file, Setting setting)
{
    return readText(file, setting) == "true";
}

// The stored number brought into its range, as decimal text.
std::string readNumber(const std::filesystem::path& file, Setting setting)
{
    const Range range = *spec(setting).clamp;
    return std::to_string(std::clamp(readInteger(readText(file, setting)), range.minimum, range.maximum));
}

} // namespace

bool SettingsStore::readKeywordsReply() const
{
    return readSwitch(filePath(), Setting::KeywordsReply);
}

bool SettingsStore::readRandomReply() const
{
    return readSwitch(filePath(), Setting::RandomReply);
}

bool SettingsStore::readDelayReply() const
{
    return readSwitch(filePath(), Setting::DelayReply);
}

std::string SettingsStore::readDelayReplyTime() const
{
    return readNumber(filePath(), Setting::DelayReplyTime);
}

bool SettingsStore::readRandomCharacter() const
{
    return readSwitch(filePath(), Setting::RandomCharacter);
}

bool SettingsStore::readKeywordRandomCharacter() const
{
    return readSwitch(filePath(), Setting::KeywordRandomCharacter);
}

bool SettingsStore::readRandomReplyText() const
{
    return readSwitch(filePath(), Setting::RandomReplyText);
}

bool SettingsStore::readMobileMode() const
{
    return readSwitch(filePath(), Setting::MobileMode);
}

std::string SettingsStore::readRandomReplyExpression() const
{
    return readText(filePath(), Setting::RandomReplyExpression);
}

bool SettingsStore::readAutoRefresh() const
{
    return readSwitch(filePath(), Setting::AutoRefresh);
}

bool SettingsStore::readTimedRefresh() const
{
    return readSwitch(filePath(), Setting::TimedRefresh);
}

std::string SettingsStore::readTimedRefreshTime() const
{
    return readNumber(filePath(), Setting::TimedRefreshTime);
}

std::string SettingsStore::readRandomRefreshMin() const
{
    return readNumber(filePath(), Setting::RandomRefreshMin);
}

std::string SettingsStore::readRandomRefreshMax() const
{
    return readNumber(filePath(), Setting::RandomRefreshMax);
}

bool SettingsStore::isEmojiDisabled(int emojiNumber) const
{
    // Emoji numbers start at 1: an empty element or one that reads as 0
    // disables nothing.
    if (emojiNumber < 1)
        return false;
    const std::string list = readRandomReplyExpression();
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

bool SettingsStore::write(std::string_view key, std::string_view value) const
{
    const std::filesystem::path file = filePath();
    return !file.empty() && writeIniString(file, kSection, key, value);
}

bool SettingsStore::writeSwitch(std::string_view key, bool on) const
{
    return write(key, switchText(on));
}

bool SettingsStore::write(Setting setting, std::string_view value) const
{
    return write(spec(setting).key, value);
}

bool SettingsStore::writeSwitch(Setting setting, bool on) const
{
    return write(spec(setting).key, switchText(on));
}

} // namespace korvane

#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace korvane {

class AppState;

// The keys of section "system". Writers name a key by this enum (or by its
// text, settingKey) so that key texts live in one table.
enum class Setting {
    KeywordsReply,           // keywords-reply
    RandomReply,             // random-reply
    DelayReply,              // delay-reply
    DelayReplyTime,          // delay-reply-time
    RandomCharacter,         // random-character
    KeywordRandomCharacter,  // keyword-random-character
    RandomReplyText,         // random-reply-text
    MobileMode,              // mobile-mode
    RandomReplyExpression,   // random-reply-expression
    AutoRefresh,             // auto_refresh
    TimedRefresh,            // timed_refresh
    RandomRefresh,           // random_refresh (written beside timed_refresh, never read)
    TimedRefreshTime,        // timed_refresh_time
    RandomRefreshMin,        // random_refresh_time
    RandomRefreshMax,        // random_refresh1_time
    DataUpdate,              // data-update (written, never read)
};

// The key's text as stored in system.ini.
std::string_view settingKey(Setting setting);

// The per-account switches and numbers, kept in section "system" of
// accountDir/system.ini. Every reader opens the file again (no cache), so a
// write is seen by the very next read. Switches are on only for the exact
// text "true"; numbers are clamped when read and handed back as decimal text.
class SettingsStore final
{
public:
    explicit SettingsStore(const AppState& state);

    bool readKeywordsReply() const;           // keywords-reply, default "false"
    bool readRandomReply() const;             // random-reply, default "false"
    bool readDelayReply() const;              // delay-reply, default "false"
    std::string readDelayReplyTime() const;   // delay-reply-time, default "120", clamped 60..180
    bool readRandomCharacter() const;         // random-character, default "false"
    bool readKeywordRandomCharacter() const;  // keyword-random-character, default "false"
    bool readRandomReplyText() const;         // random-reply-text, default "true"
    bool readMobileMode() const;              // mobile-mode, default "true"
    std::string readRandomReplyExpression() const;  // random-reply-expression, default ""
    bool isEmojiDisabled(int emojiNumber) const;
    bool readAutoRefresh() const;             // auto_refresh, default "false"
    bool readTimedRefresh() const;            // timed_refresh, default "true"
    std::string readTimedRefreshTime() const;  // timed_refresh_time, default "10", clamped 10..999
    std::string readRandomRefreshMin() const;  // random_refresh_time, default "10", clamped 10..999
    std::string readRandomRefreshMax() const;  // random_refresh1_time, default "30", clamped 10..999

    // Writers put the text under section "system" at once; false when
    // nothing was written (no account folder yet, or the file failed).
    bool write(std::string_view key, std::string_view value) const;
    bool writeSwitch(std::string_view key, bool on) const;
    bool write(Setting setting, std::string_view value) const;
    bool writeSwitch(Setting setting, bool on) const;

    // accountDir/system.ini; empty before the account folder is set.
    std::filesystem::path filePath() const;

private:
    const AppState& m_state;
};

} // namespace korvane

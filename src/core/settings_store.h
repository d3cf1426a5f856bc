#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace korvane {

class AppState;

// The keys of section "system". Each key's stored name, its default and, for numbers, the
// range a read brings it into stand in one table (settings_store.cpp).
enum class Setting {
    KeywordsReply,
    RandomReply,
    DelayReply,
    DelayReplyTime,
    RandomCharacter,
    KeywordRandomCharacter,
    RandomReplyText,
    MobileMode,
    RandomReplyExpression,
    AutoRefresh,
    TimedRefresh,
    RandomRefresh,  // written beside TimedRefresh, never read
    TimedRefreshTime,
    RandomRefreshMin,
    RandomRefreshMax,
    DataUpdate,  // written, never read
};

// The per-account switches and numbers, kept in section "system" of accountDir/system.ini.
// Every read opens the file again (no cache), so a write is seen by the very next read. An
// absent key reads as its default; a key present with an empty value reads as the empty text.
// Before the account folder is set every read gives the default and nothing is written.
class SettingsStore final
{
public:
    explicit SettingsStore(const AppState& state);

    // On only for the exact text "true".
    bool readSwitch(Setting setting) const;
    // The stored text read as an integer (a text without digits is 0), brought into the key's
    // range.
    int readNumber(Setting setting) const;
    // The stored text as it stands.
    std::string readText(Setting setting) const;
    // Whether the emoji code of this number (from 1) is listed in random-reply-expression,
    // whose comma-separated elements are compared by their value.
    bool isEmojiDisabled(int emojiNumber) const;

    // Writes the key at once: a text as it reads (without blanks at either end), a switch as
    // "true" or "false". False when nothing was written (no account folder yet, another account
    // signed in since the folder was set, or the file failed).
    bool write(Setting setting, std::string_view text) const;
    bool write(Setting setting, const char* text) const { return write(setting, std::string_view(text)); }
    bool write(Setting setting, bool on) const;
    // A number is written as the text its box holds, never converted from an integer.
    bool write(Setting setting, int) const = delete;

    // accountDir/system.ini; empty before the account folder is set.
    std::filesystem::path filePath() const;

private:
    const AppState& m_state;
};

} // namespace korvane

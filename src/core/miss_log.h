#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

class AppState;
class LocalClock;

// The miss log: keyworderrorlog.txt in the account folder, GBK, one line for each buyer's
// message that no keyword rule matched, written as the operation log writes its lines
// (appendLogLine). The chat-page check appends to it; the settings window shows it and empties
// it. Before the account folder is set there is none: nothing is written or read.
class MissLog final
{
public:
    explicit MissLog(const AppState& state);
    MissLog(const AppState& state, LocalClock& clock);

    // "stamp    message    detail" CR LF. A failed write is not reported.
    void append(std::string_view message, std::string_view detail = {}) const;
    // The whole log; nothing when the file is missing or cannot be read.
    std::optional<std::string> read() const;
    // The log becomes an empty file at once. False when it could not be written.
    bool clear() const;

    // accountDir/keyworderrorlog.txt; empty before the account folder is set.
    std::filesystem::path file() const;

private:
    const AppState& m_state;
    LocalClock& m_clock;
};

} // namespace korvane

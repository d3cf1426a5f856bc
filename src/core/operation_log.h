#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

namespace korvane {

class AppState;
class LocalClock;

// How the account's logs append a line: the stamp "yyyy/MM/dd hh:mm:ss" of the clock's local
// time, four blanks, the text, four blanks, the detail, CR LF, with one unbuffered write to the
// file opened for appending. One lock for every log of the process covers taking the stamp and
// the write, so lines from several threads are never mixed, none is lost, and a file's lines
// stand in time order. fileFor names the file for the stamp; with an empty path, or a file that
// cannot be opened, the line is lost without a word.
using LogFileFor = std::function<std::filesystem::path(std::string_view stamp)>;
void appendLogLine(LocalClock& clock, const LogFileFor& fileFor, std::string_view text, std::string_view detail);

// The daily operation log: logDir/yyyyMMdd.txt, GBK, one line per call (appendLogLine). The log
// folder is created again (one level) when it has gone.
class OperationLog final
{
public:
    explicit OperationLog(const AppState& state);
    OperationLog(const AppState& state, LocalClock& clock);

    void write(std::string_view operation, std::string_view detail = {}) const;

    // Today's file (the settings window's run-log link opens it).
    std::filesystem::path todayFile() const;

private:
    const AppState& m_state;
    LocalClock& m_clock;
};

} // namespace korvane

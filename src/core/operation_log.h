#pragma once

#include <filesystem>
#include <string_view>

namespace korvane {

class AppState;

// The daily operation log: logDir/yyyyMMdd.txt, GBK, one line per call:
// "yyyy/MM/dd hh:mm:ss" + 4 blanks + operation + 4 blanks + detail + CR LF.
// Calls from several threads at once lose no line.
class OperationLog final
{
public:
    explicit OperationLog(const AppState& state);

    void write(std::string_view operation, std::string_view detail = {}) const;

    // Today's file (the settings window's run-log link opens it).
    std::filesystem::path todayFile() const;

private:
    const AppState& m_state;
};

} // namespace korvane

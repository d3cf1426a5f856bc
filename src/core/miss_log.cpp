/*
 * Each call finds the file again from the account folder in AppState, so a folder that is set
 * later is used at once. Appending goes through appendLogLine and its shared lock. Reading and
 * emptying open the file directly, outside that lock.
 */
#include "core/miss_log.h"

#include "common/date_time.h"
#include "common/file_io.h"
#include "core/app_state.h"
#include "core/operation_log.h"

#include <fstream>

namespace korvane {

MissLog::MissLog(const AppState& state)
    : MissLog(state, systemLocalClock())
{
}

MissLog::MissLog(const AppState& state, LocalClock& clock)
    : m_state(state), m_clock(clock)
{
}

std::filesystem::path MissLog::file() const
{
    const std::filesystem::path accountDir = m_state.accountDir.get();
    // An empty folder gives an empty path, and every method below treats that as no log at all.
    return accountDir.empty() ? accountDir : accountDir / "keyworderrorlog.txt";
}

void MissLog::append(std::string_view message, std::string_view detail) const
{
    const std::filesystem::path path = file();
    if (path.empty())
        return;
    appendLogLine(m_clock, [&path](std::string_view) { return path; }, message, detail);
}

std::optional<std::string> MissLog::read() const
{
    const std::filesystem::path path = file();
    std::string text;
    if (path.empty() || readWholeFile(path, text) != FileReadResult::Read)
        return std::nullopt;
    return text;
}

bool MissLog::clear() const
{
    const std::filesystem::path path = file();
    if (path.empty())
        return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    return static_cast<bool>(out);
}

} // namespace korvane

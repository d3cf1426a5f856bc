#include "core/operation_log.h"

#include "common/date_time.h"
#include "core/app_state.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <system_error>

namespace korvane {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kGap = "    ";

// "yyyy/MM/dd..." -> "yyyyMMdd.txt"; empty when the stamp has no date.
std::string fileNameOf(std::string_view stamp)
{
    if (stamp.size() < 10)
        return {};
    std::string name;
    for (char c : stamp.substr(0, 10)) {
        if (c != '/')
            name.push_back(c);
    }
    return name + ".txt";
}

// One lock for every log write in the process.
std::mutex& logMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Appends the bytes with one unbuffered write to a file opened for appending.
void appendToFile(const fs::path& file, std::string_view bytes)
{
    std::FILE* out = std::fopen(file.string().c_str(), "ab");
    if (!out)
        return;
    std::setvbuf(out, nullptr, _IONBF, 0);
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
}

} // namespace

void appendLogLine(LocalClock& clock, const LogFileFor& fileFor, std::string_view text, std::string_view detail)
{
    std::lock_guard lock(logMutex());
    const std::string stamp = logStamp(clock.now());
    const fs::path file = fileFor(stamp);
    if (file.empty())
        return;
    std::string line;
    line.reserve(stamp.size() + 2 * kGap.size() + text.size() + detail.size() + 2);
    line.append(stamp).append(kGap).append(text).append(kGap).append(detail).append("\r\n");
    appendToFile(file, line);
}

OperationLog::OperationLog(const AppState& state)
    : OperationLog(state, systemLocalClock())
{
}

OperationLog::OperationLog(const AppState& state, LocalClock& clock)
    : m_state(state), m_clock(clock)
{
}

void OperationLog::write(std::string_view operation, std::string_view detail) const
{
    const fs::path dir = m_state.logDir.get();
    if (dir.empty())
        return;
    appendLogLine(
        m_clock,
        [&dir](std::string_view stamp) {
            const std::string fileName = fileNameOf(stamp);
            if (fileName.empty())
                return fs::path();
            // The folder may have been deleted while the program runs; its parent, the
            // account folder, is not created here.
            std::error_code error;
            fs::create_directory(dir, error);
            return dir / fileName;
        },
        operation, detail);
}

fs::path OperationLog::todayFile() const
{
    const fs::path dir = m_state.logDir.get();
    const std::string fileName = fileNameOf(logStamp(m_clock.now()));
    if (dir.empty() || fileName.empty())
        return {};
    return dir / fileName;
}

} // namespace korvane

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

// One lock for every log write in the process: the stamp is taken and the line
// appended under it, so the lines of a file stand in time order.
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

OperationLog::OperationLog(const AppState& state)
    : m_state(state)
{
}

void OperationLog::write(std::string_view operation, std::string_view detail) const
{
    const fs::path dir = m_state.logDir.get();
    if (dir.empty())
        return;

    std::lock_guard lock(logMutex());
    const std::string stamp = currentLogStamp();
    const std::string fileName = fileNameOf(stamp);
    if (fileName.empty())
        return;
    // The folder may have been deleted while the program runs; its parent,
    // the account folder, is not created here.
    std::error_code error;
    fs::create_directory(dir, error);

    std::string line;
    line.reserve(stamp.size() + 2 * kGap.size() + operation.size() + detail.size() + 2);
    line.append(stamp).append(kGap).append(operation).append(kGap).append(detail).append("\r\n");
    appendToFile(dir / fileName, line);
}

fs::path OperationLog::todayFile() const
{
    const fs::path dir = m_state.logDir.get();
    const std::string fileName = fileNameOf(currentLogStamp());
    if (dir.empty() || fileName.empty())
        return {};
    return dir / fileName;
}

} // namespace korvane

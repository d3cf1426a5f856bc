#pragma once

#include "platform/shell.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace korvane::fakes {

// A shell that opens nothing and records each request as "open <path>", "open-address <url>"
// or "run <path>". With failOpening set it answers every open and run as a desktop without a
// program for the target does: it calls the failure handler.
class RecordingShell final : public Shell
{
public:
    void shellOpen(const std::filesystem::path& target, OpenFailed failed) override
    {
        record("open " + target.string());
        answer(failed);
    }
    void shellOpenAddress(std::string_view address) override { record("open-address " + std::string(address)); }
    void shellRun(const std::filesystem::path& target, OpenFailed failed) override
    {
        record("run " + target.string());
        answer(failed);
    }

    std::atomic<bool> failOpening{false};

    std::vector<std::string> calls() const
    {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }

private:
    void answer(const OpenFailed& failed) const
    {
        if (failOpening && failed)
            failed();
    }
    void record(std::string line)
    {
        std::lock_guard lock(m_mutex);
        m_calls.push_back(std::move(line));
    }
    mutable std::mutex m_mutex;
    std::vector<std::string> m_calls;
};

} // namespace korvane::fakes

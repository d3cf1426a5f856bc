#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace korvane::fakes {

// The calls a fake received, one line each, in order; safe to use from several threads.
class CallLog final
{
public:
    void record(std::string line)
    {
        std::lock_guard lock(m_mutex);
        m_calls.push_back(std::move(line));
    }
    std::vector<std::string> calls() const
    {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_calls.clear();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_calls;
};

} // namespace korvane::fakes

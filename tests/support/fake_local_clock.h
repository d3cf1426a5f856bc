#pragma once

#include "common/date_time.h"

#include <mutex>

namespace korvane::fakes {

// A local clock that stands still at the time set. Safe on every thread.
class FakeLocalClock final : public LocalClock
{
public:
    explicit FakeLocalClock(CivilTime time = {})
        : m_time(time)
    {
    }

    void set(CivilTime time)
    {
        std::lock_guard lock(m_mutex);
        m_time = time;
    }

    CivilTime now() override
    {
        std::lock_guard lock(m_mutex);
        return m_time;
    }

private:
    std::mutex m_mutex;
    CivilTime m_time;
};

} // namespace korvane::fakes

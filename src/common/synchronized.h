#pragma once

#include <mutex>
#include <utility>

namespace korvane {

// A value shared between threads: replaced whole under a lock and read as a
// copy, so a reader sees the old or the new value, never half of one.
template<typename T>
class Synchronized final
{
public:
    Synchronized() = default;
    explicit Synchronized(T value) : m_value(std::move(value)) { }

    T get() const
    {
        std::lock_guard lock(m_mutex);
        return m_value;
    }

    void set(T value)
    {
        std::lock_guard lock(m_mutex);
        m_value = std::move(value);
    }

    // Runs f(T&) under the lock and returns its result.
    template<typename F>
    auto with(F&& f)
    {
        std::lock_guard lock(m_mutex);
        return std::forward<F>(f)(m_value);
    }

    template<typename F>
    auto with(F&& f) const
    {
        std::lock_guard lock(m_mutex);
        return std::forward<F>(f)(m_value);
    }

private:
    mutable std::mutex m_mutex;
    T m_value{};
};

} // namespace korvane

#pragma once

#include "common/random.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <random>
#include <utility>

namespace korvane::fakes {

// Random draws a test can repeat: the uniform draws come from a Mersenne twister with a fixed
// seed, so the same seed gives the same sequence; the counter readings step on by a fixed odd
// amount, or come from the function set. Safe on every thread.
class FakeRandomSource final : public RandomSource
{
public:
    explicit FakeRandomSource(uint32_t seed = 0)
        : m_engine(seed)
    {
    }

    // Starts the uniform draws again from this seed.
    void seed(uint32_t seed)
    {
        std::lock_guard lock(m_mutex);
        m_engine.seed(seed);
    }

    // The counter readings from now on; an empty function goes back to the stepping counter.
    void setCounter(std::function<uint32_t()> counter)
    {
        std::lock_guard lock(m_mutex);
        m_counter = std::move(counter);
    }

    uint32_t counter() override
    {
        std::lock_guard lock(m_mutex);
        if (m_counter)
            return m_counter();
        return m_step += 0x9E3779B9u;
    }

    int uniform(int low, int high) override
    {
        std::lock_guard lock(m_mutex);
        return std::uniform_int_distribution<int>(low, high)(m_engine);
    }

private:
    std::mutex m_mutex;
    std::mt19937 m_engine;
    std::function<uint32_t()> m_counter;
    uint32_t m_step = 0;
};

} // namespace korvane::fakes

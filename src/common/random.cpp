#include "common/random.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <random>
#include <utility>

#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)
#if defined(_MSC_VER)
#include <intrin.h>
#else
#include <x86intrin.h>
#endif
#define KORVANE_HAVE_TSC 1
#endif

namespace korvane {

namespace {

uint32_t readCounter()
{
#ifdef KORVANE_HAVE_TSC
    return static_cast<uint32_t>(__rdtsc());
#else
    return static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
#endif
}

std::atomic<CounterSource> g_counterSource{nullptr};

std::mutex g_uniformMutex;
std::mt19937& uniformEngine()
{
    static std::mt19937 engine{std::random_device{}()};
    return engine;
}

} // namespace

int randomInRange(int low, int high)
{
    if (low > high)
        std::swap(low, high);
    const CounterSource source = g_counterSource.load(std::memory_order_relaxed);
    const uint32_t t = source ? source() : readCounter();
    const uint32_t x = t * 214013u + 2531011u;
    const uint32_t v = (x >> 16) & 0x7FFFu;
    const uint32_t span = static_cast<uint32_t>(high) - static_cast<uint32_t>(low) + 1u;
    // span is 0 only for the full 32-bit range; every value of v is then in range.
    const uint32_t offset = span == 0 ? v : v % span;
    return static_cast<int>(static_cast<uint32_t>(low) + offset);
}

std::string randomAlnumText(int count)
{
    std::string text;
    if (count <= 0)
        return text;
    text.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        switch (randomInRange(1, 3)) {
        case 1:
            text.push_back(static_cast<char>(randomInRange(48, 57)));
            break;
        case 2:
            text.push_back(static_cast<char>(randomInRange(65, 90)));
            break;
        default:
            text.push_back(static_cast<char>(randomInRange(97, 122)));
            break;
        }
    }
    return text;
}

int randomUniform(int low, int high)
{
    if (low > high)
        std::swap(low, high);
    std::lock_guard lock(g_uniformMutex);
    return std::uniform_int_distribution<int>(low, high)(uniformEngine());
}

void setCounterSourceForTesting(CounterSource source)
{
    g_counterSource.store(source, std::memory_order_relaxed);
}

void seedUniformRandomForTesting(uint32_t seed)
{
    std::lock_guard lock(g_uniformMutex);
    uniformEngine().seed(seed);
}

} // namespace korvane

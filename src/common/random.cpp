/*
 * Routes every random draw through a RandomSource, with one process-wide system source built on
 * first use. randomInRange scrambles a single counter reading with a fixed multiply-add, keeps 15
 * bits, and folds them into the range. randomUniform hands the draw to the source's uniform, which
 * for the system source is a mutex-guarded Mersenne Twister. randomAlnumText makes two
 * randomInRange calls per character: one picks the kind, one picks the character.
 */
#include "common/random.h"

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

class SystemRandom final : public RandomSource
{
public:
    uint32_t counter() override
    {
#ifdef KORVANE_HAVE_TSC
        // Only the low 32 bits of the counter are kept; randomInRange uses nothing more.
        return static_cast<uint32_t>(__rdtsc());
#else
        return static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
#endif
    }

    int uniform(int low, int high) override
    {
        // The engine is one object shared by every caller, so each draw takes the lock.
        std::lock_guard lock(m_mutex);
        return std::uniform_int_distribution<int>(low, high)(m_engine);
    }

private:
    std::mutex m_mutex;
    std::mt19937 m_engine{std::random_device{}()};
};

} // namespace

RandomSource& systemRandom()
{
    // A function-local static is built once, even when the first calls come from several threads
    // at once.
    static SystemRandom random;
    return random;
}

int randomInRange(int low, int high, RandomSource& random)
{
    if (low > high)
        std::swap(low, high);
    const uint32_t t = random.counter();
    const uint32_t x = t * 214013u + 2531011u;
    // v holds 15 bits, 0 to 32767, which is why a wider range never reaches past low + 32767.
    const uint32_t v = (x >> 16) & 0x7FFFu;
    // The sum is done in unsigned arithmetic, so wide ranges wrap instead of overflowing. For low
    // 1 and high 3, span is 3 and v % 3 yields 1 to 3.
    const uint32_t span = static_cast<uint32_t>(high) - static_cast<uint32_t>(low) + 1u;
    // span is 0 only for the full 32-bit range; every value of v is then in range.
    const uint32_t offset = span == 0 ? v : v % span;
    return static_cast<int>(static_cast<uint32_t>(low) + offset);
}

std::string randomAlnumText(int count, RandomSource& random)
{
    std::string text;
    if (count <= 0)
        return text;
    text.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        // Each kind has a one-in-three chance, so each of the 10 digits is more likely than any
        // one of the 26 letters.
        switch (randomInRange(1, 3, random)) {
        case 1:
            // These are the ASCII codes for '0' to '9'. The next two cases use 'A' to 'Z' and 'a'
            // to 'z'.
            text.push_back(static_cast<char>(randomInRange(48, 57, random)));
            break;
        case 2:
            text.push_back(static_cast<char>(randomInRange(65, 90, random)));
            break;
        default:
            text.push_back(static_cast<char>(randomInRange(97, 122, random)));
            break;
        }
    }
    return text;
}

int randomUniform(int low, int high, RandomSource& random)
{
    if (low > high)
        std::swap(low, high);
    return random.uniform(low, high);
}

} // namespace korvane

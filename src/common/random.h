#pragma once

#include <cstdint>
#include <string>

namespace korvane {

// Where random draws come from. Replaceable, so that tests repeat a sequence of draws.
class RandomSource
{
public:
    virtual ~RandomSource() = default;
    // The low 32 bits of a reading of the processor's time-stamp counter.
    virtual uint32_t counter() = 0;
    // A uniformly distributed integer from low to high, both included (low <= high).
    virtual int uniform(int low, int high) = 0;
};

// The processor's counter and a generator seeded by the system; safe on every thread.
RandomSource& systemRandom();

// A random integer from low to high (both included), drawn from a reading of
// the processor's time-stamp counter passed through the C library's LCG. Two
// calls in a row give different but related values; a range of more than
// 32768 values never yields anything above low + 32767.
int randomInRange(int low, int high, RandomSource& random = systemRandom());

// count random characters, each a digit, an upper- or a lower-case letter
// (the kind is drawn first, so digits come up more often than any one letter).
std::string randomAlnumText(int count, RandomSource& random = systemRandom());

// A uniformly distributed integer from low to high (both included), for the
// draws that must be fair (a random reply, an emoji code, a refresh interval).
int randomUniform(int low, int high, RandomSource& random = systemRandom());

} // namespace korvane

#pragma once

#include <cstdint>
#include <string>

namespace korvane {

// A random integer from low to high (both included), drawn from a reading of
// the processor's time-stamp counter passed through the C library's LCG. Two
// calls in a row give different but related values; a range of more than
// 32768 values never yields anything above low + 32767.
int randomInRange(int low, int high);

// count random characters, each a digit, an upper- or a lower-case letter
// (the kind is drawn first, so digits come up more often than any one letter).
std::string randomAlnumText(int count);

// A uniformly distributed integer from low to high (both included), for the
// draws that must be fair (a random reply, an emoji code, a refresh interval).
int randomUniform(int low, int high);

// Test hooks: pin the counter readings behind randomInRange, and seed the
// generator behind randomUniform. A null source restores the real counter.
using CounterSource = uint32_t (*)();
void setCounterSourceForTesting(CounterSource source);
void seedUniformRandomForTesting(uint32_t seed);

} // namespace korvane

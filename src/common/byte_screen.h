#pragma once

// Vectorised screens that find candidate places for the GBK text searches.
// SSE2 is the baseline on x86-64; AVX2 and AVX-512BW are chosen at run time
// where the processor has them. Other processors use plain loops.

#include <cstddef>

namespace korvane::screen {

// Two bytes of a needle, each compared after OR-ing its fold mask (0x20
// folds an ASCII letter, 0 compares exactly).
struct PairScreen {
    size_t offset0 = 0;
    size_t offset1 = 0;
    unsigned char fold0 = 0, want0 = 0, fold1 = 0, want1 = 0;
};

// First p in [from, last] where (data[p + offset0] | fold0) == want0 and
// (data[p + offset1] | fold1) == want1, or npos. Reads no byte beyond
// last + max(offset0, offset1).
size_t findPair(const char* data, size_t from, size_t last, const PairScreen& screen);

// Up to four two-byte openings whose first byte is 0x80 or above.
struct OpeningScreen {
    unsigned count = 0;
    unsigned char first[4] = {};
    unsigned char second[4] = {};
};

// First p in [from, last] where data[p], data[p + 1] is one of the openings,
// or npos. Reads no byte beyond last + 1.
size_t findOpening(const char* data, size_t from, size_t last, const OpeningScreen& screen);

// The instruction sets the screens can use; tests run each one.
enum class Level { Plain, Sse2, Avx2, Avx512 };

// The best level this processor offers.
Level bestLevel();

// Makes the screens use level (at most bestLevel()); for tests.
void useLevelForTesting(Level level);

} // namespace korvane::screen

#!/usr/bin/env bash
# The test command: installs what is missing, builds everything with warnings
# as errors and runs every test; then builds the logic tests again with
# AddressSanitizer and UndefinedBehaviorSanitizer and runs them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)

"$root/scripts/deps.sh"

echo "== build and test"
cmake -S "$root" -B "$root/build/ci" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANE_WERROR=ON
cmake --build "$root/build/ci" -j "$jobs"
xvfb-run -a -s "-screen 0 1600x1000x24" \
    ctest --test-dir "$root/build/ci" --output-on-failure -j "$jobs" --timeout 600

echo "== logic tests with AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S "$root" -B "$root/build/asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORVANE_WERROR=ON \
    -DKORVANE_GUI=OFF -DKORVANE_BENCH=OFF -DKORVANE_SANITIZE=address,undefined
cmake --build "$root/build/asan" -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$root/build/asan" --output-on-failure -j "$jobs" -L unit --timeout 600

echo "== all tests passed"

#!/usr/bin/env bash
# The fuzz pass: builds the libFuzzer harnesses of tests/fuzz with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer) in build/fuzz and runs each for the given time, starting from its
# checked-in corpus. What a run finds stays in build/fuzz: new inputs in found/<harness>, a crash
# in crashes/<harness>-crash-<hash> (run the harness on that file to see it again). Prints each
# harness's executions and findings; fails when a harness found something.
#
#   scripts/fuzz.sh [--seconds N] [--jobs N] [harness-regex]
#
# Default: 600 seconds for every harness, as many at once as there are processors. The test
# command runs it with --seconds 20.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)
seconds=600
filter=.
while [ $# -gt 0 ]; do
    case "$1" in
        --seconds) seconds=$2; shift 2 ;;
        --jobs) jobs=$2; shift 2 ;;
        *) filter=$1; shift ;;
    esac
done

build="$root/build/fuzz"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKORVANE_GUI=OFF -DKORVANE_TESTS=OFF -DKORVANE_BENCH=OFF -DKORVANE_FUZZ=ON \
    -DKORVANE_FUZZ_SECONDS="$seconds" >/dev/null
cmake --build "$build" -j "$jobs" --target korvane_fuzzers

status=0
ctest --test-dir "$build" -L fuzz -R "$filter" -j "$jobs" --output-on-failure || status=$?

# One line per harness from the test log: its executions, and what it found.
awk '
    /^[0-9]+\/[0-9]+ Testing: fuzz_/ { name = substr($3, 6); runs[name] = "?"; found[name] = "nothing" }
    /^stat::number_of_executed_units:/ { runs[name] = $2 }
    /^artifact_prefix=.*Test unit written to/ { found[name] = $NF }
    /^fuzz check failed:|^SUMMARY: / { if (found[name] == "nothing") found[name] = $0 }
    /^Test Failed/ && found[name] == "nothing" { found[name] = "failed (see the log)" }
    END { for (name in runs) printf "fuzz %s: %s executions, found: %s\n", name, runs[name], found[name] }
' "$build/Testing/Temporary/LastTest.log" | sort
exit "$status"

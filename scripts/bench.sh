#!/usr/bin/env bash
# The benchmarks: builds them in Release (after installing what is missing), runs each and
# prints their figures; the last lines are the goals, one "goal <name>: <value> (target ...)
# PASS|FAIL" line each. Exits non-zero when a goal fails. Run it on a quiet machine: the goals
# are ratios measured in one run, but a busy machine still skews them.
#   scripts/bench.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/bench"

"$root/scripts/deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVANE_GUI=OFF -DKORVANE_TESTS=OFF
cmake --build "$build" --target bench_chat_page bench_keyword_match bench_rule_import bench_rule_file_encodings

goals=$(mktemp)
trap 'rm -f "$goals"' EXIT
for bench in bench_chat_page bench_keyword_match bench_rule_import bench_rule_file_encodings; do
    echo "== $bench"
    "$build/bench/$bench" | tee -a "$goals"
done

echo "== goals"
grep '^goal ' "$goals"
! grep -q '^goal .* FAIL$' "$goals"

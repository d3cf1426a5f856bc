#!/usr/bin/env bash
# The soak run: builds korvane and korvane-soak in Release (after installing what is missing)
# and runs the real program against the platform simulator for N buyers (default 300, one reply
# per five-second poll: about half an hour), on the X server of $DISPLAY or under xvfb-run. It
# checks that every buyer got exactly the reply its rules give, once, samples the memory of the
# program's process tree every 30 seconds and, when Debian's chromium is installed, compares the
# final PSS with a plain Chromium holding the same two pages. The last lines are the goals, one
# "goal <name>: <value> (target ...) PASS|FAIL" line each; it exits non-zero when a goal fails.
# Not part of the test command, which runs a short form (test soak_short).
#   scripts/soak.sh [--buyers N] [other korvane-soak options]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/soak"

"$root/scripts/deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVANE_BENCH=OFF
cmake --build "$build" --target korvane korvane-soak

log="$build/soak-$(date +%Y%m%d-%H%M%S).log"
soak=("$build/tests/soak/korvane-soak" --program "$build/src/app/korvane" "$@")
if [ -z "${DISPLAY:-}" ]; then
    soak=(xvfb-run -a -s "-screen 0 1600x1000x24 -noreset" "${soak[@]}")
fi
status=0
"${soak[@]}" | tee "$log" || status=$?

echo "== goals (the whole run: $log)"
grep '^goal ' "$log" || true
[ "$status" -eq 0 ] && ! grep -q '^goal .* FAIL$' "$log"

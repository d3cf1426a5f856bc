#!/usr/bin/env bash
# The test command: installs what is missing, builds everything with warnings
# as errors and runs every test; then builds the logic tests again with
# AddressSanitizer and UndefinedBehaviorSanitizer and runs them, and the logic tests that start
# threads once more with ThreadSanitizer; then fuzzes every
# reader of outside text for 20 seconds (clang's libFuzzer); last it packages the first
# build as a Debian package, installs it and runs the installed program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)

"$root/scripts/deps.sh"

echo "== build and test"
cmake -S "$root" -B "$root/build/ci" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANE_WERROR=ON
cmake --build "$root/build/ci" -j "$jobs"
# -noreset: an X server left without clients resets and closes the connections made meanwhile,
# so a test that connects just as the last other one leaves would lose its display.
# The tests that start Chromium count as two slots each (tests/CMakeLists.txt) and spend most of
# their time waiting on the page's five-second rhythm rather than on a core: with twice as many
# slots as cores, one of them runs per core.
ctest_jobs=$((2 * jobs))
xvfb-run -a -s "-screen 0 1600x1000x24 -noreset" \
    ctest --test-dir "$root/build/ci" --output-on-failure -j "$ctest_jobs" --timeout 600

echo "== logic tests with AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S "$root" -B "$root/build/asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORVANE_WERROR=ON \
    -DKORVANE_GUI=OFF -DKORVANE_BENCH=OFF -DKORVANE_SANITIZE=address,undefined
cmake --build "$root/build/asan" -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$root/build/asan" --output-on-failure -j "$jobs" -L unit --timeout 600

echo "== logic tests that start threads, with ThreadSanitizer"
# Only the tests labelled "threads" (workers, concurrent writers, servers): built by their own
# target, so the pass stays short. A reported race fails its test (halt_on_error).
cmake -S "$root" -B "$root/build/tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANE_WERROR=ON \
    -DKORVANE_GUI=OFF -DKORVANE_BENCH=OFF -DKORVANE_SANITIZE=thread
tsan_start=$SECONDS
cmake --build "$root/build/tsan" -j "$jobs" --target korvane_thread_tests
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    ctest --test-dir "$root/build/tsan" --output-on-failure -j "$jobs" -L threads --timeout 600
tsan_cases=$(ctest --test-dir "$root/build/tsan" -N -L threads | sed -n 's/^Total Tests: //p')
echo "ThreadSanitizer: $tsan_cases cases of the thread tests ran without a data race ($((SECONDS - tsan_start)) s)"

echo "== fuzz pass: every harness of tests/fuzz for 20 seconds, from its corpus"
"$root/scripts/fuzz.sh" --seconds 20

echo "== Debian package: build it from the CI build, install it, run the installed korvane"
deb=$("$root/scripts/package.sh" "$root/build/ci" | tail -n 1)
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --reinstall "$deb"
# Run by a user who cannot write /usr/lib/korvane, the program folder is that user's data folder.
as_user=()
[ "$(id -u)" -ne 0 ] || as_user=(runuser -u nobody --)
check_home=$(mktemp -d)
help=$("${as_user[@]}" env -u XDG_DATA_HOME HOME="$check_home" /usr/bin/korvane --help) || {
    echo "installed korvane --help failed with code $?" >&2; exit 1; }
rmdir "$check_home"
grep -q -- "--platform-url" <<<"$help" || { echo "installed korvane --help: no usage text" >&2; exit 1; }
grep -qxF "program folder: $check_home/.local/share/korvane" <<<"$help" || {
    echo "installed korvane --help: program folder is not the user's data folder:" >&2
    echo "$help" >&2; exit 1; }
echo "installed $(basename "$deb"): /usr/bin/korvane --help ran (exit code 0, program folder in the user's data folder)"

echo "== all tests passed"

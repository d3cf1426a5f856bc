#!/usr/bin/env bash
# Korvane without a merchant account: builds the program when needed, starts the platform
# simulator with a demo shop whose buyers write now and then, and runs Korvane against it.
# The simulator stops when Korvane exits.
#   scripts/demo.sh [--home <folder>]   (default: a new temporary folder)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/release"
korvane="$build/src/app/korvane"
simulator="$build/tools/platform-sim/korvane-platform-sim"

home=""
while [ $# -gt 0 ]; do
    case "$1" in
        --home) home="${2:?--home needs a folder}"; shift 2 ;;
        -h|--help) sed -n '2,6p' "$0"; exit 0 ;;
        *) echo "demo: unknown option $1" >&2; exit 2 ;;
    esac
done

if [ ! -x "$korvane" ] || [ ! -x "$simulator" ]; then
    "$root/scripts/build.sh"
fi
if [ -z "$home" ]; then
    home=$(mktemp -d "${TMPDIR:-/tmp}/korvane-demo.XXXXXX")
fi
mkdir -p "$home"

log=$(mktemp "${TMPDIR:-/tmp}/korvane-sim.XXXXXX")
"$simulator" --demo >"$log" 2>&1 &
sim_pid=$!
cleanup() {
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
    rm -f "$log"
}
trap cleanup EXIT INT TERM

address=""
for _ in $(seq 50); do
    address=$(sed -n 's/^listening on //p' "$log")
    [ -n "$address" ] && break
    kill -0 "$sim_pid" 2>/dev/null || { cat "$log" >&2; exit 1; }
    sleep 0.1
done
[ -n "$address" ] || { echo "demo: the simulator did not start" >&2; exit 1; }

# Chromium's sandbox cannot run as root.
if [ "$(id -u)" -eq 0 ]; then
    export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:-} --no-sandbox"
fi
echo "demo: platform simulator at $address, program folder $home"
"$korvane" --platform-url "$address" --home "$home"

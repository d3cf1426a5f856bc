#!/usr/bin/env bash
# Builds the Debian package korvane_<version>_<arch>.deb and prints its path on the last line.
# Without an argument it builds the program into build/release first (scripts/build.sh); with a
# build folder it packages what that folder holds (the test command passes its CI build).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

if [ $# -eq 0 ]; then
    "$root/scripts/build.sh"
    build="$root/build/release"
else
    build=$(cd "$1" && pwd)
fi

out="$build/package"
rm -f "$out"/korvane_*.deb
cpack --config "$build/CPackConfig.cmake" -B "$out" >&2
deb=$(ls "$out"/korvane_*.deb)
echo "$deb"

#!/usr/bin/env bash
# Installs the Debian packages that building and testing Korvane need and that
# are missing. Uses apt-get as root, or through sudo.
set -euo pipefail

packages=(
    # tool chain; dpkg-dev gives the Debian package its library dependencies (dpkg-shlibdeps)
    g++ cmake ninja-build pkg-config git file dpkg-dev
    # windows, embedded Chromium, window descriptions; Qt's own texts in Chinese
    qt6-base-dev qt6-webengine-dev qt6-webchannel-dev qt6-tools-dev libqt6webenginecore6-bin qt6-translations-l10n
    # the floating bar's X11 window class (WM_CLASS), set through xcb
    libxcb1-dev
    # drawing our SVG pictures at build time
    qt6-svg-dev
    # logic libraries
    libpcre2-dev nlohmann-json3-dev libsqlite3-dev libssl-dev libopencc-dev libcurl4-openssl-dev
    # tests and benchmarks
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    # the fuzz pass: clang with libFuzzer, llvm-symbolizer for readable reports
    clang libclang-rt-14-dev llvm-14
    # windows in tests: a real X server and the fonts
    xvfb xauth fonts-noto-cjk fonts-noto-color-emoji
    # local pages and the platform simulator
    libjs-jquery libcpp-httplib-dev
    # checking the desktop entry of the package
    desktop-file-utils
)

missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
    [ "$status" = "installed" ] || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
    echo "deps: all ${#packages[@]} packages present"
    exit 0
fi

echo "deps: installing ${missing[*]}"
as_root=()
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "deps: need root or sudo to install packages" >&2; exit 1; }
    as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -q
"${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"

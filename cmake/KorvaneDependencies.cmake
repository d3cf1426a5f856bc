# Every dependency comes from the system's packages (see scripts/deps.sh).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(Iconv REQUIRED)
# libcrypto for the logic's MD5 and base64; libssl also for the HTTPS server of the update test.
find_package(OpenSSL REQUIRED COMPONENTS Crypto SSL)
find_package(SQLite3 REQUIRED)
find_package(CURL REQUIRED)
find_package(nlohmann_json 3.10 REQUIRED)
pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-16)
pkg_check_modules(OPENCC REQUIRED IMPORTED_TARGET opencc)

if(KORVANE_TESTS)
    find_package(GTest REQUIRED)
endif()
if(KORVANE_BENCH)
    find_package(benchmark REQUIRED)
endif()
# The platform simulator (tools/platform-sim) serves the pages of the integration tests
# and is driven over HTTP by its own unit test, which also runs without the windows.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
if(KORVANE_GUI)
    find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Network UiTools WebEngineCore WebEngineWidgets WebChannel Test)
    # Only the build-time picture renderer (tools/render-assets) draws SVG.
    find_package(Qt6 6.4 REQUIRED COMPONENTS Svg)
    # X11 window properties Qt does not set per window (the floating bar's WM_CLASS); on a
    # system without xcb the program builds without them.
    pkg_check_modules(XCB IMPORTED_TARGET xcb)
endif()

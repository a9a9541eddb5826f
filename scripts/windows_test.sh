#!/usr/bin/env bash
# scripts/test.sh --windows: the Windows tree built and its tests run under Wine,
# in a private prefix under the build folder, against the Linux lcdsim.
# The 32-bit tree (build-windows/) is what is shipped; its files' imports and
# exports are checked with objdump. Its tests run under the 32-bit Wine where
# this kernel runs 32-bit programs; where it does not (no IA-32 emulation), the
# same tests run on the 64-bit tree (build-windows64/) under the 64-bit Wine,
# and the script says so.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/packages.sh"
need_i386
need_packages "${windows_test_packages[@]}" "${build_packages[@]}"

jobs=$(nproc)
# The Linux lcdsim that the Windows programs reach over TCP.
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" -j "$jobs" --target lcdsim
lcdsim=$root/build/bin/lcdsim

configure() {  # TREE TOOLCHAIN RUN_TESTS
    cmake -S "$root" -B "$1" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/$2" \
        -DCMAKE_BUILD_TYPE=Release -DTESTLCD_LINUX_LCDSIM="$lcdsim" \
        -DTESTLCD_WINDOWS_RUN_TESTS="$3" >/dev/null
    cmake --build "$1" -j "$jobs"
}
runs_32_bit=OFF
! /lib/ld-linux.so.2 --version >/dev/null 2>&1 || runs_32_bit=ON
configure "$root/build-windows" toolchain-mingw-i686.cmake "$runs_32_bit"
ctest --test-dir "$root/build-windows" --output-on-failure -L '^image$'

if [ "$runs_32_bit" = ON ]; then
    tree=$root/build-windows arch=win32 wine=/usr/lib/wine/wine
else
    echo "test.sh --windows: this kernel runs no 32-bit programs: the tests run on the 64-bit build, under the 64-bit Wine" >&2
    tree=$root/build-windows64 arch=win64 wine=/usr/lib/wine/wine64
    configure "$tree" toolchain-mingw-x86_64.cmake ON
fi

export WINEPREFIX=$tree/wine-prefix WINEARCH=$arch WINEDEBUG=-all
# A crash must not wait in the debugger's dialog; no .NET or browser to install.
export WINEDLLOVERRIDES="winedbg.exe=d;mscoree=d;mshtml=d"
if [ ! -d "$WINEPREFIX/drive_c/windows" ]; then
    "$wine" wineboot --init >/dev/null 2>&1 || true
    /usr/lib/wine/wineserver -w || true
    # Wine's own "MS Sans Serif", not Liberation Sans in its place.
    mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
    cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
    touch "$WINEPREFIX/.ready"  # made: the window tests' sessions take it as it is
fi
# One server for the whole run, and Wine's own services started now, away from
# the tests' output (a service started by the first test would hold its pipe
# open): each program then starts in a fraction of a second.
/usr/lib/wine/wineserver -p || true
trap '/usr/lib/wine/wineserver -k 2>/dev/null || true' EXIT
"$wine" wineboot </dev/null >/dev/null 2>&1 || true
ctest --test-dir "$tree" --output-on-failure -j "$jobs" -LE '^(image|windows)$'
# The window's tests, each in a private Xvfb of its own, under a server started
# for them: the one above knows no display.
/usr/lib/wine/wineserver -k 2>/dev/null || true
/usr/lib/wine/wineserver -w || true
ctest --test-dir "$tree" --output-on-failure -j "$jobs" -L '^windows$'

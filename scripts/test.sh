#!/usr/bin/env bash
# Builds everything and runs every test:  scripts/test.sh [--unit | --without-qt | --windows]
# --unit runs the unit tests only (CTest's label unit: the build's own test
# programs, none of the scripts that run the real programs).
# --without-qt builds the Qt-free tree alone (the library, lcdsim's model and
# core, their tests) into build-without-qt/, as a headless board's build does.
# --windows builds the Windows tree and runs its tests under Wine (windows_test.sh).
set -euo pipefail
case "${1:-}" in
"" | --unit)
    only=()
    [ "${1:-}" != --unit ] || only=(-L '^unit$')
    source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
    ctest --test-dir "$root/build" --output-on-failure -j "$(nproc)" "${only[@]}"
    ;;
--without-qt)
    root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
    source "$root/scripts/packages.sh"
    need_packages "${qt_free_packages[@]}"
    cmake -S "$root" -B "$root/build-without-qt" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DTESTLCD_WITH_QT=OFF >/dev/null
    cmake --build "$root/build-without-qt" -j "$(nproc)"
    ctest --test-dir "$root/build-without-qt" --output-on-failure -j "$(nproc)"
    ;;
--windows)
    exec bash "$(dirname "${BASH_SOURCE[0]}")/windows_test.sh"
    ;;
*)
    echo "usage: $0 [--unit | --without-qt | --windows]" >&2
    exit 2
    ;;
esac

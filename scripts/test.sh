#!/usr/bin/env bash
# Builds everything and runs every test:  scripts/test.sh [--without-qt]
# --without-qt builds the Qt-free tree alone (the library, lcdsim's model and
# core, their tests) into build-without-qt/, as a headless board's build does.
set -euo pipefail
case "${1:-}" in
"")
    source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
    ctest --test-dir "$root/build" --output-on-failure -j "$(nproc)"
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
*)
    echo "usage: $0 [--without-qt]" >&2
    exit 2
    ;;
esac

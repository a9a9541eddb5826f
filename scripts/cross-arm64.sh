#!/usr/bin/env bash
# Cross-builds for arm64 (64-bit Arm Linux) into build-arm64/, with Debian's cross
# compiler and the target's libraries as arm64 multiarch packages, then runs the
# tests under qemu-user:  scripts/cross-arm64.sh [--without-qt]
# It catches what only shows on another machine: char unsigned, other alignment,
# a header the host's happened to pull in. --without-qt builds the Qt-free parts
# only, and spares installing the arm64 Qt (and, through multiarch, bringing the
# host's copies of the libraries it shares to the same version).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$root/build-arm64
with_qt=ON
case "${1:-}" in
"") ;;
--without-qt) with_qt=OFF ;;
*)
    echo "usage: $0 [--without-qt]" >&2
    exit 2
    ;;
esac

source "$root/scripts/packages.sh"
packages=("${arm64_packages[@]}")
[ "$with_qt" = OFF ] || packages+=("${arm64_qt_packages[@]}")
if ! dpkg --print-foreign-architectures | grep -qx arm64; then
    as_root=()
    [ "$(id -u)" -eq 0 ] || as_root=(sudo)
    "${as_root[@]}" dpkg --add-architecture arm64
fi
need_packages "${packages[@]}"

cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-arm64.cmake" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESTLCD_WITH_QT="$with_qt" >/dev/null
cmake --build "$build" -j "$(nproc)"
# qemu-user (7.2) cannot emulate a fork() while other threads run: its own
# assertion fails in the child. The tests that do so say Fork in their names.
status=0
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" -E 'Fork' || status=$?

# The target's packages came in beside the build machine's, never in place of them.
mapfile -t gone < <(missing_packages "${test_packages[@]}")
if ((${#gone[@]})); then
    echo "FAIL: the build machine's test packages are gone: ${gone[*]}" >&2
    exit 1
fi
echo "The build machine's test packages are all still installed."
exit "$status"

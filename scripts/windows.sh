#!/usr/bin/env bash
# Builds the Windows files (32-bit: TestLCD.exe, Morvane.dll, its import library
# and .def, morvane-probe.exe), tests nothing, and makes the zip: its path
# is the last line of output.   scripts/windows.sh
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/packages.sh"
need_packages "${windows_packages[@]}"

build=$root/build-windows
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-i686.cmake" \
    -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)" --target testlcd morvane morvane_import_library morvane-probe >&2

version=$(sed -n 's/^project(testlcd VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
stage=$build/zip/testlcd-$version-win32
rm -rf "$build/zip"
mkdir -p "$stage"
cp "$build/bin/TestLCD.exe" "$build/bin/Morvane.dll" "$build/bin/morvane-probe.exe" "$build/lib/Morvane.def" "$build/lib/libMorvane.a" \
    "$root/driver/Morvane.h" "$stage/"
# Windows' own line ends, for Notepad.
sed 's/$/\r/' "$root/packaging/windows/README.txt" >"$stage/README.txt"
sed 's/$/\r/' "$root/LICENSE" >"$stage/LICENSE.txt"
zip_file=$build/testlcd-$version-win32.zip
rm -f "$zip_file"
(cd "$build/zip" && zip -qr "$zip_file" "testlcd-$version-win32")
echo "$zip_file"

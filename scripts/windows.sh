#!/usr/bin/env bash
# Builds the Windows files (32-bit: Morvane.dll, its import library and .def,
# TestLCD.exe once the tree has it), tests nothing, and makes the zip: its path
# is the last line of output.   scripts/windows.sh
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/packages.sh"
need_packages "${windows_packages[@]}"

build=$root/build-windows
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-i686.cmake" \
    -DCMAKE_BUILD_TYPE=Release >/dev/null
targets=(morvane morvane_import_library)
if cmake --build "$build" --target help | grep -qx '\.\.\. TestLCD'; then
    targets+=(TestLCD)
fi
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}" >&2

version=$(sed -n 's/^project(testlcd VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
stage=$build/zip/testlcd-$version-win32
rm -rf "$build/zip"
mkdir -p "$stage"
[ ! -f "$build/bin/TestLCD.exe" ] || cp "$build/bin/TestLCD.exe" "$stage/"
cp "$build/bin/Morvane.dll" "$build/lib/Morvane.def" "$build/lib/libMorvane.a" \
    "$root/driver/Morvane.h" "$stage/"
# Windows' own line ends, for Notepad.
sed 's/$/\r/' "$root/packaging/windows/README.txt" >"$stage/README.txt"
sed 's/$/\r/' "$root/LICENSE" >"$stage/LICENSE.txt"
zip_file=$build/testlcd-$version-win32.zip
rm -f "$zip_file"
(cd "$build/zip" && zip -qr "$zip_file" "testlcd-$version-win32")
echo "$zip_file"

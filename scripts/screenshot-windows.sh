#!/usr/bin/env bash
# Remakes docs/screenshot-windows.png: TestLCD.exe under Wine, in a Wine desktop
# of its own (which draws the title bar that a bare X server leaves out), with a
# recording Morvane.dll, as it opens: "&Quitte" focused.
#   scripts/screenshot-windows.sh [WINDOWS_BUILD_DIR]   (build-windows64 by default:
#   it needs a Wine that runs its programs; see README's "On Windows")
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-windows64}
source "$root/scripts/packages.sh"
need_packages imagemagick xdotool xvfb
wine=$(sed -n 's/^TESTLCD_WINE:FILEPATH=//p' "$build/CMakeCache.txt")
source "$root/tests/windows/wine_session.sh"
work=$(mktemp -d)
program=''
trap '[ -z "$program" ] || kill "$program" 2>/dev/null || true; end_wine_session; rm -rf "$work"' EXIT
wine_session "$wine" "$build/wine-prefix"
export LC_ALL=C.UTF-8 TZ=UTC  # en-US's formats under Wine
mkdir "$work/app"
cp "$build/bin/TestLCD.exe" "$work/app/"
cp "$build/tests/windows/recording/Morvane.dll" "$work/app/"
"$wine" explorer /desktop=TestLCD,470x310 "$work/app/TestLCD.exe" >/dev/null 2>&1 &
program=$!
desktop=$(timeout 20 xdotool search --sync --onlyvisible --name "TestLCD" | head -n 1)
sleep 3  # the window drawn, "&Quitte" focused
# The window, outer size 242 x 180 at 208,110, with a margin of the desktop.
import -window "$desktop" -crop 258x196+200+102 +repage "$root/docs/screenshot-windows.png"
echo "$root/docs/screenshot-windows.png"

#!/usr/bin/env bash
# Remakes docs/screenshot-windows.png: TestLCD.exe under Wine, in a Wine desktop
# of its own (which draws the title bar that a bare X server leaves out), with
# the real Morvane.dll beside it, and the Linux lcdsim's window to its right,
# reached over TCP: Envoi pressed, both show "Entrez le texte".
#   scripts/screenshot-windows.sh [WINDOWS_BUILD_DIR [LINUX_BUILD_DIR]]
#   (build-windows64 and build by default: it needs a Wine that runs its
#   programs, and the Linux lcdsim; see README's "On Windows")
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-windows64}
lcdsim=${2:-$root/build}/bin/lcdsim
source "$root/scripts/packages.sh"
need_packages imagemagick xdotool xvfb x11-utils
# The Wine loader the tree's toolchain file names.
toolchain=$(sed -n 's/^CMAKE_TOOLCHAIN_FILE:[A-Z]*=//p' "$build/CMakeCache.txt")
wine=$(sed -n 's/^set(TESTLCD_WINE \(.*\))$/\1/p' "$toolchain")
source "$root/tests/windows/wine_session.sh"
work=$(mktemp -d)
program='' simulator=''
stop() {
    [ -z "$program" ] || kill "$program" 2>/dev/null || true
    [ -z "$simulator" ] || kill "$simulator" 2>/dev/null || true
    end_wine_session
    rm -rf "$work"
}
trap stop EXIT
wine_session "$wine" "$build/wine-prefix"
export LC_ALL=C.UTF-8 TZ=UTC  # en-US's formats under Wine

# lcdsim with its window, on a port of its own and a private socket, so that a
# display already running here is left alone.
unset MORVANE_ADDRESS MORVANE_WIRING MORVANE_BACKLIGHT MORVANE_REFRESH MORVANE_CONTRAST
export XDG_RUNTIME_DIR=$work/run HOME=$work/home XDG_CONFIG_HOME=$work/home/.config
mkdir -m 700 "$XDG_RUNTIME_DIR" && mkdir -p "$HOME"
port=7859
export MORVANE_DEVICE=tcp:127.0.0.1:$port
"$lcdsim" --socket "$XDG_RUNTIME_DIR/lcd.sock" --listen tcp:$port 2>"$work/lcdsim.err" &
simulator=$!
wait_for_lcdsim "$simulator" "$work/lcdsim.err" || { cat "$work/lcdsim.err"; exit 1; }
display=$(timeout 20 xdotool search --sync --onlyvisible --name "^lcdsim " | head -n 1)

mkdir "$work/app"
cp "$build/bin/TestLCD.exe" "$build/bin/Morvane.dll" "$work/app/"
"$wine" explorer /desktop=TestLCD,470x310 "$work/app/TestLCD.exe" >/dev/null 2>&1 &
program=$!
desktop=$(timeout 20 xdotool search --sync --onlyvisible --name "TestLCD" | head -n 1)
sleep 3  # the window drawn, "&Quitte" focused
# Envoi clicked (keys sent to a Wine desktop do not reach its windows): the
# button at 160,56 of the client area, below the window's caption and border.
xdotool mousemove --window "$desktop" $((208 + 4 + 160 + 28)) $((110 + 23 + 56 + 12)) click 1
sleep 1

# The window, outer size 242 x 180 at 208,110 in the desktop, with a margin of
# it; lcdsim's window beside it, level with it.
margin=8
left=$((208 - margin)) top=$((110 - margin))
xdotool windowmove --sync "$display" $((208 + 242 + 2 * margin)) 110 windowraise "$display"
sleep 0.5
read -r width height < <(xwininfo -id "$display" | awk '/Width:/ { w = $NF } /Height:/ { h = $NF } END { print w, h }')
right=$((208 + 242 + 2 * margin + width + margin))
bottom=$((110 + (height > 180 ? height : 180) + margin))
mkdir -p "$root/docs"
import -window root -crop "$((right - left))x$((bottom - top))+$left+$top" +repage \
    "$root/docs/screenshot-windows.png"
echo "$root/docs/screenshot-windows.png"

#!/usr/bin/env bash
# Makes docs/screenshot.png: testlcd and lcdsim side by side on a private Xvfb,
# after a few real key presses in testlcd.   scripts/screenshot.sh
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/packages.sh"
need_packages imagemagick
XVFB_SCREEN=1024x768x24 source "$root/tests/e2e/x_session.sh"
bin=$root/build/bin
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset MORVANE_DEVICE MORVANE_ADDRESS

"$bin/lcdsim" -qwindowgeometry 440x150+470+110 2>/dev/null &
for _ in $(seq 100); do
    [ -S "$XDG_RUNTIME_DIR/morvane-lcd.sock" ] && break
    sleep 0.05
done
"$bin/testlcd" 2>/dev/null &
window=$("$root/build/bin/xwindow" wait-map "Test LCD" 10000)
xdotool windowfocus --sync "$window"
sleep 0.3
xdotool key alt+l alt+e      # the text box's text on line 2
xdotool mousemove 252 242 click 1   # "Auto": the clock on line 1
xdotool key alt+u             # the cursor on
sleep 0.5
mkdir -p "$root/docs"
import -window root -crop 730x180+195+95 +repage "$root/docs/screenshot.png"
echo "wrote docs/screenshot.png"

#!/usr/bin/env bash
# Makes docs/screenshot.png from run.sh's first screen, on a private Xvfb with a
# window manager and a fresh user's config folder, after a few real presses in
# testlcd, the clock running in en_US (its line is the longest).
#   scripts/screenshot.sh
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/packages.sh"
source "$root/scripts/wait.sh"
need_packages "${screenshot_packages[@]}"
XVFB_SCREEN=1280x800x24 source "$root/tests/e2e/x_session.sh"
# A fresh user: no kept window place, a private socket, nothing of the real one.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"
unset MORVANE_DEVICE MORVANE_ADDRESS
export LOCPATH=$work/locales
mkdir "$LOCPATH" && localedef -i en_US -f UTF-8 "$LOCPATH/en_US.UTF-8"
export LC_ALL=en_US.UTF-8

openbox >"$work/openbox.log" 2>&1 &
window_manager_runs() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }
wait_until 5 window_manager_runs || true

"$root/scripts/run.sh" >"$work/run.log" 2>&1 &
mapped() {  # TITLE: the id of its window once it shows, under the window manager's frame
    timeout 30 xdotool search --sync --onlyvisible --name "$1" | head -1
}
window=$(mapped "^Test LCD\$")
[ -n "$window" ] || { cat "$work/run.log"; exit 1; }
simulator=$(mapped "^lcdsim [0-9]+x[0-9]+\$")
xdotool windowfocus --sync "$window"
sleep 0.3
xdotool key alt+l alt+e                              # the text box's text on line 2
xdotool mousemove --window "$window" 44 132 click 1  # "Auto": the clock on line 1
xdotool key alt+u                                    # the cursor on
sleep 0.5

# Both frames, and a margin around them.
frame() {  # WINDOW: left top right bottom of the window with its frame
    local extents
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
    xwininfo -id "$1" | awk -v extents="$extents" '
        /Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
        /Width:/ { w = $NF } /Height:/ { h = $NF }
        END { split(extents, e, " "); print x - e[1], y - e[3], x + w + e[2], y + h + e[4] }'
}
read -r l1 t1 r1 b1 < <(frame "$window")
read -r l2 t2 r2 b2 < <(frame "$simulator")
margin=12
left=$((l1 < l2 ? l1 : l2)) top=$((t1 < t2 ? t1 : t2))
right=$((r1 > r2 ? r1 : r2)) bottom=$((b1 > b2 ? b1 : b2))
crop="$((right - left + 2 * margin))x$((bottom - top + 2 * margin))+$((left - margin))+$((top - margin))"
mkdir -p "$root/docs"
import -window root -crop "$crop" +repage "$root/docs/screenshot.png"
echo "wrote docs/screenshot.png"

#!/usr/bin/env bash
# lcdsim with its window, in a private X server, against the real driver
# library. One case per run:
#   lcdsim_window_e2e.sh CASE LCDSIM DRIVE_DISPLAY
set -euo pipefail
case_name=$1 lcdsim=$2 drive=$3
here=$(dirname "$0")
source "$here/x_session.sh"
source "$here/../../scripts/wait.sh"
export LC_ALL=C.UTF-8 XDG_CONFIG_HOME=$work/config  # no kept place of the user's
mkdir -m 700 "$work/run"
export MORVANE_DEVICE=$work/run/lcd.sock
unset MORVANE_ADDRESS

fail() { echo "FAIL: $*"; echo "--- dump:"; cat "$work/dump"; echo "--- stderr:"; cat "$work/err"; exit 1; }
last_frame() { awk 'BEGIN { RS = ""; ORS = "" } { frame = $0 } END { print frame }' "$work/dump"; }
frame_is() { [ "$(last_frame)" = "$1" ]; }
expect_frame() {  # up to 10 s for the dump's last frame to become the text
    wait_until 10 frame_is "$1" && return 0
    fail "not:"$'\n'"$1"$'\n'"but:"$'\n'"$(last_frame)"
}

"$lcdsim" --dump --socket "$MORVANE_DEVICE" >"$work/dump" 2>"$work/err" &
simulator=$!
stop() {  # PID: ends it and waits for it, whatever its exit status
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}
trap 'stop $simulator; stop $xvfb; rm -rf "$work"' EXIT
wait_for_lcdsim "$simulator" "$work/err" || fail "lcdsim did not start"
window=$(timeout 10 xdotool search --sync --onlyvisible --name '^lcdsim 16x2$' | head -1) ||
    fail "no lcdsim window"
blank16='|                |'

# F5 while the library idles: its next check finds the controller as a power
# cut leaves it and shows the text again, whatever address 0 holds. How soon
# (the next check, within 2 s) is bench/heal_bench's to measure.
power_cut_heals() {  # ROW STEP...: the text's first row, the steps that show it
    local shown="$1"$'\n'"$blank16"
    shift
    "$drive" init "$@" sleep:15 2>"$work/said" &
    local program=$!
    shows() { [ "$(last_frame | head -2)" = "$shown" ]; }
    wait_until 5 shows || fail "no text"
    sleep 1.3
    xdotool windowfocus --sync "$window"
    local before
    before=$(wc -l <"$work/dump")
    xdotool key F5
    cut_seen() { tail -n +"$((before + 1))" "$work/dump" | grep -q "display off"; }
    healed() { cut_seen && last_frame | grep -q "display on" && shows; }
    wait_until 10 healed || fail "not healed"
    kill "$program"
    wait "$program" || true
    grep -q "had lost what it showed" "$work/said" || fail "not said"
}

case $case_name in
power_cycle_dumps_a_frame)
    # F5 puts the module back as it powers on, and the dump shows that at once,
    # with no packet after it.
    "$drive" init print:Hello
    expect_frame "|Hello           |"$'\n'"$blank16"$'\n'"cursor 0,5 off display on"
    xdotool windowfocus --sync "$window"
    xdotool key F5
    expect_frame "$blank16"$'\n'"$blank16"$'\n'"cursor 0,0 off display off"
    ;;
power_cut_heals_blank) power_cut_heals "$blank16" ;;
power_cut_heals_hello) power_cut_heals "|Hello           |" print:Hello ;;
power_cut_heals_quoted) power_cut_heals '|"Q" is quoted   |' 'print:"Q" is quoted' pos:0 ;;
*)
    echo "unknown case $case_name"
    exit 2
    ;;
esac
echo "ok: $case_name"

#!/usr/bin/env bash
# lcdsim with its window, in a private X server, against the real driver
# library. One case per run:
#   lcdsim_window_e2e.sh CASE LCDSIM DRIVE_DISPLAY
set -euo pipefail
case_name=$1 lcdsim=$2 drive=$3
# shellcheck source=tests/e2e/prologue.sh
source "$(dirname "$0")/prologue.sh"
start_x_session
export LC_ALL=C.UTF-8 XDG_CONFIG_HOME=$work/config  # no kept place of the user's
mkdir -m 700 "$work/run"
socket=$work/run/lcd.sock
export MORVANE_DEVICE=$socket

start_with_window
window=$(timeout 10 xdotool search --sync --onlyvisible --name '^lcdsim 16x2$' | head -1) ||
    fail "no lcdsim window"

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
*)
    echo "unknown case $case_name"
    exit 2
    ;;
esac
echo "ok: $case_name"

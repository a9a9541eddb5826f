#!/usr/bin/env bash
# Morvane.dll as a Windows program uses it, under Wine, against the Linux lcdsim
# over TCP on the default port. One case per run:
#   library_e2e.sh CASE LCDSIM WINE HELLO_LCD_EXE
set -euo pipefail
case_name=$1 lcdsim=$2 wine=$3 hello=$4
work=$(mktemp -d)
simulator=
finish() {
    [ -z "$simulator" ] || kill "$simulator" 2>/dev/null || true
    rm -rf "$work"
}
trap finish EXIT
fail() {
    echo "FAIL: $*"
    echo "--- lcdsim said:"
    cat "$work/err" 2>/dev/null || true
    exit 1
}
# No setting of the caller's: the library looks where a Windows program's does.
unset MORVANE_DEVICE MORVANE_ADDRESS MORVANE_WIRING MORVANE_BACKLIGHT MORVANE_REFRESH MORVANE_CONTRAST
export XDG_RUNTIME_DIR=$work/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
start() {
    "$lcdsim" --no-window --dump --socket "$XDG_RUNTIME_DIR/lcd.sock" "$@" >"$work/dump" 2>"$work/err" &
    simulator=$!
    for _ in $(seq 100); do
        grep -qs "answers on" "$work/err" && return
        sleep 0.1
    done
    fail "lcdsim did not start"
}
last_frame() { awk 'BEGIN { RS = ""; ORS = "" } { frame = $0 } END { print frame }' "$work/dump"; }
blank16='|                |'

case $case_name in
exit_drain)
    # The program prints and returns from main at once: Windows ends the
    # library's thread, and the queue is finished as the DLL is detached, here
    # on a wire paced at 100 kHz.
    start --listen tcp:7840 --bus-speed 100000
    "$wine" "$hello" >"$work/out" 2>&1 || fail "the program failed: $(cat "$work/out")"
    expected="|Hello,          |"$'\n'"|world           |"$'\n'"cursor 1,5 off display on"
    [ "$(last_frame)" = "$expected" ] || fail "the display shows:"$'\n'"$(last_frame)"
    [ ! -s "$work/out" ] || fail "the library said: $(cat "$work/out")"
    ;;
device_named)
    start --listen tcp:7841
    MORVANE_DEVICE=tcp:127.0.0.1:7841 "$wine" "$hello" >"$work/out" 2>&1 || fail "the program failed"
    expected="|Hello,          |"$'\n'"|world           |"$'\n'"cursor 1,5 off display on"
    [ "$(last_frame)" = "$expected" ] || fail "the display shows:"$'\n'"$(last_frame)"
    ;;
nothing_answers)
    # No virtual display: the line says what was tried, on stderr (CRLF under Wine).
    "$wine" "$hello" >"$work/out" 2>&1 || fail "the program failed"
    said=$(tr -d '\r' <"$work/out")
    [ "$said" = "morvane: no display found: no virtual display answers on tcp:127.0.0.1:7840 (start lcdsim --listen tcp:7840), and no other bus is looked for on this system" ] ||
        fail "the library said: $said"
    ;;
esac

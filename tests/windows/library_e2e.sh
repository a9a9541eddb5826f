#!/usr/bin/env bash
# Morvane.dll as a Windows program uses it, under Wine, against the Linux lcdsim
# over TCP on the default port. One case per run:
#   library_e2e.sh CASE LCDSIM WINE HELLO_LCD_EXE WINDOWS_DRIVER_EXE PROBE_EXE
set -euo pipefail
case_name=$1 lcdsim=$2 wine=$3 hello=$4 driver=$5 probe=$6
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
probe_over_tcp)
    # morvane-probe.exe, a console program, finds the backpack on the default
    # port and tests it; the text the display showed stays.
    start --listen tcp:7840 --address 0x27
    status=0
    "$wine" "$probe" --test >"$work/out" 2>&1 || status=$?
    tr -d '\r' <"$work/out" >"$work/lines"
    [ "$status" = 0 ] || fail "status $status: $(cat "$work/lines")"
    grep -qx "The library would use a PCF8574 at 0x27 on tcp:127.0.0.1:7840: the one display that answers in 0x20-0x27, 0x38-0x3f." \
        "$work/lines" || fail "no choice line: $(cat "$work/lines")"
    grep -qx "CGRAM: character 0x00 put back as found." "$work/lines" || fail "$(cat "$work/lines")"
    ;;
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
exit_process_directly)
    # ExitProcess skips the C runtime's exit handlers: the queue is finished
    # as the DLL is detached, from what the ended thread left.
    start --listen tcp:7840 --bus-speed 100000
    "$wine" "$driver" exitprocess Direct >"$work/out" 2>&1 || fail "the program failed ($?): $(cat "$work/out")"
    expected="|Direct          |"$'\n'"$blank16"$'\n'"cursor 0,6 off display on"
    [ "$(last_frame)" = "$expected" ] || fail "the display shows:"$'\n'"$(last_frame)"
    ;;
unloaded_at_once)
    # FreeLibrary right after the print: the DLL pinned itself at LCD_Init, so
    # its thread goes on and the exit still finds its queue.
    start --listen tcp:7840 --bus-speed 100000
    "$wine" "$driver" unload Pinned >"$work/out" 2>&1 || fail "the program failed ($?): $(cat "$work/out")"
    expected="|Pinned          |"$'\n'"$blank16"$'\n'"cursor 0,6 off display on"
    [ "$(last_frame)" = "$expected" ] || fail "the display shows:"$'\n'"$(last_frame)"
    ;;
exit_drain_gives_up)
    # 64 KiB takes minutes at 10 kHz: the exit carries out 5 s of it, then
    # drops the rest and says how much.
    start --listen tcp:7840 --bus-speed 10000
    began=$SECONDS
    "$wine" "$driver" long 65536 >"$work/out" 2>&1 || fail "the program failed"
    took=$((SECONDS - began))
    [ "$took" -lt 15 ] || fail "the exit took $took s"
    grep -Eq "^morvane: tcp:127.0.0.1:7840: 1 operation \([0-9]+ characters of text\) dropped at exit: the display had not taken it after 5 s"$'\r'"?$" \
        "$work/out" || fail "the library said: $(cat "$work/out")"
    ;;
programs_take_turns)
    # Another program holds the display's named mutex: this one waits for it
    # 2 s at most, says so, and goes on.
    start --listen tcp:7840
    "$wine" "$driver" hold 6 >"$work/holder" 2>&1 &
    holder=$!
    for _ in $(seq 100); do
        grep -qs held "$work/holder" && break
        sleep 0.1
    done
    "$wine" "$hello" >"$work/out" 2>&1 || fail "the program failed"
    wait "$holder"
    grep -q "another program has held the display at 0x38 for 2 s (stopped?): going on without waiting for it" \
        "$work/out" || fail "the library said: $(cat "$work/out")"
    expected="|Hello,          |"$'\n'"|world           |"$'\n'"cursor 1,5 off display on"
    [ "$(last_frame)" = "$expected" ] || fail "the display shows:"$'\n'"$(last_frame)"
    ;;
nothing_answers)
    # No virtual display: the line says what was tried, on stderr (CRLF under Wine).
    "$wine" "$hello" >"$work/out" 2>&1 || fail "the program failed"
    said=$(tr -d '\r' <"$work/out")
    [ "$said" = "morvane: no display found: no virtual display answers on tcp:127.0.0.1:7840 (start lcdsim --listen tcp:7840), and there is no USB-I2C bridge (MCP2221, CP2112 or FT260)" ] ||
        fail "the library said: $said"
    ;;
esac

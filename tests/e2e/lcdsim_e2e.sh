#!/usr/bin/env bash
# The virtual display, as a script would use it: lcdsim --dump against the real
# driver library. One case per run:
#   lcdsim_e2e.sh CASE LCDSIM DRIVE_DISPLAY BUS_NOISE
set -euo pipefail
source "$(dirname "$0")/../../scripts/wait_for_lcdsim.sh"
case_name=$1 lcdsim=$2 drive=$3 noise=$4
work=$(mktemp -d)
simulator=
trap 'stop_simulator; rm -rf "$work"' EXIT
stop_simulator() {
    [ -n "$simulator" ] || return 0
    kill "$simulator" 2>/dev/null || true
    wait "$simulator" 2>/dev/null || true
}
socket=$work/run/lcd.sock
export MORVANE_DEVICE=$socket
unset MORVANE_ADDRESS

fail() { echo "FAIL: $*"; echo "--- dump:"; cat "$work/dump"; echo "--- stderr:"; cat "$work/err"; exit 1; }

start() {  # lcdsim --dump with extra options; waits until it answers
    "$lcdsim" --dump --no-window --socket "$socket" "$@" >"$work/dump" 2>"$work/err" &
    simulator=$!
    wait_for_lcdsim "$simulator" "$work/err" || fail "lcdsim did not start"
}

last_frame() {  # the last frame of the dump, without its blank line
    awk 'BEGIN { RS = ""; ORS = "" } { frame = $0 } END { print frame }' "$work/dump"
}

# Waits up to 10 s for a command's output to become the expected text.
expect_output() {
    local expected=$1
    shift
    for _ in $(seq 100); do
        [ "$("$@")" = "$expected" ] && return 0
        sleep 0.1
    done
    fail "not:"$'\n'"$expected"$'\n'"but:"$'\n'"$("$@")"
}

expect_frame() { expect_output "$1" last_frame; }

blank16='|                |'
case $case_name in
five_operations)
    # Every frame, in order: power-on, initialised, then one for each change.
    start
    "$drive" init print:Hello pos:64 print:World cursor:1 cursor:0 \
        "print:$(printf '\xe0\x5c\x7e')" cls
    frame() { printf '%s\n%s\ncursor %s\n\n' "$1" "$2" "$3"; }
    expected=$(
        frame "$blank16" "$blank16" "0,0 off display off"
        frame "$blank16" "$blank16" "0,0 off display on"
        frame "|Hello           |" "$blank16" "0,5 off display on"
        frame "|Hello           |" "$blank16" "1,0 off display on"
        frame "|Hello           |" "|World           |" "1,5 off display on"
        frame "|Hello           |" "|World           |" "1,5 underline display on"
        frame "|Hello           |" "|World           |" "1,5 off display on"
        frame "|Hello           |" "|Worldα¥→        |" "1,8 off display on"  # the ROM's glyphs
        frame "$blank16" "$blank16" "0,0 off display on"
    )
    expect_output "$expected" cat "$work/dump"
    ;;
nothing_answers_at_another_address)
    start
    MORVANE_ADDRESS=0x27 "$drive" init print:lost
    warnings() { grep -c "nothing answers at 0x27" "$work/err"; }
    expect_output 1 warnings  # said once, however many packets went there
    expect_frame "$blank16"$'\n'"$blank16"$'\n'"cursor 0,0 off display off"
    ;;
second_instance_refused)
    start
    code=0
    "$lcdsim" --no-window --socket "$socket" 2>"$work/second" || code=$?
    [ "$code" -eq 2 ] || fail "second lcdsim exit code $code"
    grep -q "another display already answers there" "$work/second" || fail "$(cat "$work/second")"
    ;;
stale_socket_replaced)
    start
    kill -9 "$simulator"
    wait "$simulator" 2>/dev/null || true
    simulator=
    [ -S "$socket" ] || fail "no stale socket left behind"
    start
    "$drive" init print:again
    expect_frame "|again           |"$'\n'"$blank16"$'\n'"cursor 0,5 off display on"
    ;;
size_20x4)
    start --size 20x4
    "$drive" init pos:20 print:three pos:84 print:four
    blank20='|                    |'
    expect_frame "$blank20"$'\n'"$blank20"$'\n'"|three               |"$'\n'"|four                |"$'\n'"cursor 3,4 off display on"
    ;;
survives_garbage_and_floods)
    start
    "$noise" "$socket" 20000
    "$noise" "$socket" 20000 &
    other=$!
    "$noise" "$socket" 20000  # two clients at once
    wait "$other"
    kill -0 "$simulator" || fail "lcdsim died"
    "$drive" init print:alive
    expect_frame "|alive           |"$'\n'"$blank16"$'\n'"cursor 0,5 off display on"
    rss=$(awk '/VmHWM/ { print $2 }' "/proc/$simulator/status")
    [ "$rss" -lt 204800 ] || fail "peak memory $rss KiB"
    ;;
*)
    echo "unknown case $case_name"
    exit 2
    ;;
esac
echo "ok: $case_name"

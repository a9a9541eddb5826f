#!/usr/bin/env bash
# Two programs on one display, and the heal on a controller that reads as the
# datasheet says: lcdsim --dump against the real library, each program a
# drive_display. One case per run:
#   two_programs_e2e.sh CASE LCDSIM LCDSIM_RUN DRIVE_DISPLAY BUS_NOISE
# Each case label at a line's start is a test; tests/e2e/CMakeLists.txt reads them here.
set -euo pipefail
here=$(dirname "$0")
source "$here/../../scripts/wait.sh"
case_name=$1 lcdsim=$2 run=$3 drive=$4 noise=$5
work=$(mktemp -d)
simulator='' programs=()
cleanup() {
    for pid in "${programs[@]}" $simulator; do
        kill -CONT "$pid" 2>/dev/null || true
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -m 700 "$work/run"
socket=$work/run/lcd.sock
export MORVANE_DEVICE=$socket
unset MORVANE_ADDRESS MORVANE_REFRESH MORVANE_WIRING

fail() {
    echo "FAIL: $*"
    echo "--- dump:"; cat "$work/dump"
    echo "--- lcdsim said:"; cat "$work/err"
    for said in "$work"/said*; do echo "--- $(basename "$said"):"; cat "$said"; done
    exit 1
}

start() {  # lcdsim --dump with extra options; waits until it answers
    : >"$work/err"
    "$lcdsim" --dump --no-window --socket "$socket" "$@" >"$work/dump" 2>"$work/err" &
    simulator=$!
    wait_for_lcdsim "$simulator" "$work/err" || fail "lcdsim did not start"
}

last_frame() { awk 'BEGIN { RS = ""; ORS = "" } { frame = $0 } END { print frame }' "$work/dump"; }
first_rows() { awk 'BEGIN { RS = "" } { split($0, lines, "\n"); print lines[1] }' "$work/dump"; }
frame_is() { [ "$(last_frame)" = "$1" ]; }
expect_frame() {  # up to SECONDS for the dump's last frame to become the text
    wait_until "$2" frame_is "$1" && return 0
    fail "not within $2 s:"$'\n'"$1"$'\n'"but:"$'\n'"$(last_frame)"
}
row_is() { [ "$(last_frame | head -1)" = "$1" ]; }

# The glass's first rows from the first frame showing FROM on, each change once.
changes_from() { first_rows | uniq | awk -v from="$1" '$0 == from { on = 1 } on'; }

# No frame in the whole dump with a character but those of the programs' texts:
# nibbles of two programs interleaved show as others ("|@ @ @ @ ...|").
no_interleaved_frame() {
    local odd
    odd=$(grep '^|' "$work/dump" | grep -v '^|[ABCP ]*|$' || true)
    [ -z "$odd" ] || fail "interleaved frames:"$'\n'"$odd"
}

nothing_lost_said() {
    ! grep -h "had lost what it showed" "$work"/said* || fail "a display said lost"
}

# The reproduction: program 1 prints AAAA, program 2 (2 s later) BBBBBBB, then
# program 1 CCCC at address 0 (6 s in): from program 2's print to program 1's
# the glass shows program 2's text, then program 1's over its start.
two_programs() {
    "$drive" init print:AAAA sleep:6 pos:0 print:CCCC sleep:6 2>"$work/said1" &
    programs+=($!)
    sleep 2
    "$drive" init print:BBBBBBB sleep:8 2>"$work/said2" &
    programs+=($!)
    wait "${programs[0]}" || fail "program 1 ended with $?"
    wait "${programs[1]}" || fail "program 2 ended with $?"
    programs=()
    neither_rewrote
}

neither_rewrote() {
    [ "$(changes_from '|BBBBBBB         |')" = "|BBBBBBB         |
|CCCCBBB         |" ] || fail "the glass's changes from program 2's print on: $(changes_from '|BBBBBBB         |')"
    nothing_lost_said
    no_interleaved_frame
}

extra_pulse() {  # ROW STEP...: the text's first row, the steps that show it
    local row=$1
    shift
    start
    "$drive" init "$@" sleep:6 2>"$work/said1" &
    programs+=($!)
    wait_until 5 row_is "$row" || fail "no text"
    sleep 1.2
    # E high then low with RS low and D4-D7 at 0, backlight on (the common wiring).
    "$noise" "$socket" talk 700c08 >/dev/null
    wait_until 3 grep -q "had lost what it showed" "$work/said1" || fail "not healed"
    wait_until 2 row_is "$row" || fail "not shown again"
    wait "${programs[0]}"
    programs=()
}

case $case_name in
print_then_idle)
    # A print, then 5 s of checks: nothing said, the display never initialised again.
    start
    "$drive" init print:Hello sleep:5 2>"$work/said1"
    [ ! -s "$work/said1" ] || fail "a line was said"
    [ "$(changes_from '|Hello           |')" = "|Hello           |" ] || fail "the glass changed"
    ! awk 'BEGIN { RS = "" } /Hello/ { seen = 1 } seen && /display off/ { bad = 1 } END { exit !bad }' \
        "$work/dump" || fail "initialised again"
    ;;
# One E pulse more than was sent (a glitch), at several counters and texts:
# the next check finds the nibbles out of step and shows the text again.
extra_pulse_hello) extra_pulse '|Hello           |' print:Hello ;;
extra_pulse_quoted_at_0) extra_pulse '|"Q" is quoted   |' 'print:"Q" is quoted' pos:0 ;;
extra_pulse_second_line) extra_pulse '|Hello           |' print:Hello pos:72 ;;
two_programs_on_lcdsim)
    start
    two_programs
    ;;
two_programs_under_lcdsim_run)
    # One virtual adapter; each program names it by a path of its own.
    start
    cat >"$work/both.sh" <<SCRIPT
#!/usr/bin/env bash
set -e
MORVANE_DEVICE=/dev/i2c-1 "$drive" init print:AAAA sleep:6 pos:0 print:CCCC sleep:6 2>"$work/said1" &
one=\$!
sleep 2
MORVANE_DEVICE=/dev//i2c-1 "$drive" init print:BBBBBBB sleep:8 2>"$work/said2" &
two=\$!
wait \$one
wait \$two
SCRIPT
    chmod +x "$work/both.sh"
    "$run" --socket "$socket" "$work/both.sh" || fail "the programs failed"
    neither_rewrote
    ;;
parent_forks_and_waits)
    # The parent makes no call after the fork (once its own calls are carried
    # out: a fork drops what is queued): its checks leave the child's text.
    start
    "$drive" init print:PPPP sleep:1 fork pos:0 print:CCCCCC sleep:4 2>"$work/said1"
    [ "$(changes_from '|CCCCCC          |')" = "|CCCCCC          |" ] ||
        fail "the glass after the child's print: $(changes_from '|CCCCCC          |')"
    nothing_lost_said
    no_interleaved_frame
    ;;
stopped_program_holds_others_back_2s)
    # Program 1 stopped in the middle of a long print at 10 kHz: program 2's
    # init and print wait 2 s at most, then go on, and say so.
    start --bus-speed 10000
    text=$(printf 'A%.0s' $(seq 1000))
    "$drive" init "print:$text" sleep:10 2>"$work/said1" &
    programs+=($!)
    wait_until 5 row_is '|AAAAAAAAAAAAAAAA|' || fail "program 1's print did not start"
    kill -STOP "${programs[0]}"
    started=$(date +%s%N)
    "$drive" init print:BBBBBBB 2>"$work/said2"
    took=$((($(date +%s%N) - started) / 1000000))
    [ "$took" -lt 6000 ] || fail "program 2 took $took ms"
    wait_until 5 row_is '|BBBBBBB         |' || fail "program 2's text"
    grep -q "^morvane: $socket: another program has held the display at 0x38 for 2 s (stopped?): going on without waiting for it$" \
        "$work/said2" || fail "not said"
    [ "$(grep -c 'another program has held' "$work/said2")" = 1 ] || fail "said more than once"
    ;;
*)
    echo "unknown case $case_name"
    exit 2
    ;;
esac
echo "ok: $case_name"

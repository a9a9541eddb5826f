#!/usr/bin/env bash
# Two programs on one display, and the heal on a controller that reads as the
# datasheet says: lcdsim --dump against the real library, each program a
# drive_display. One case per run:
#   two_programs_e2e.sh CASE LCDSIM LCDSIM_RUN DRIVE_DISPLAY BUS_NOISE
# Each case label at a line's start is a test; tests/e2e/CMakeLists.txt reads them here.
set -euo pipefail
case_name=$1 lcdsim=$2 run=$3 drive=$4 noise=$5
# shellcheck source=tests/e2e/prologue.sh
source "$(dirname "$0")/prologue.sh"
programs=()
stop_programs() { for pid in "${programs[@]}"; do stop "$pid"; done; }
trap 'stop_programs; _prologue_exit' EXIT
shown_on_failure+=("program 1 said=$work/said1" "program 2 said=$work/said2")
mkdir -m 700 "$work/run"
socket=$work/run/lcd.sock
export MORVANE_DEVICE=$socket

first_rows() { awk 'BEGIN { RS = "" } { split($0, lines, "\n"); print lines[1] }' "$work/dump"; }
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
two_programs_under_two_lcdsim_runs)
    # Each program under an lcdsim-run of its own on the one lcdsim: they take
    # turns as on one adapter, through the one lock file every run uses.
    start
    MORVANE_DEVICE=/dev/i2c-1 "$run" --socket "$socket" "$drive" init print:AAAA sleep:6 pos:0 \
        print:CCCC sleep:6 2>"$work/said1" &
    programs+=($!)
    sleep 2
    MORVANE_DEVICE=/dev/i2c-1 "$run" --socket "$socket" "$drive" init print:BBBBBBB sleep:8 \
        2>"$work/said2" &
    programs+=($!)
    sleep 2
    held=$(for runner in "${programs[@]}"; do
        for program in $(pgrep -P "$runner"); do
            for fd in /proc/"$program"/fd/*; do readlink "$fd" || true; done
        done
    done | grep '^/run/lock/' | sort | uniq -c | sed 's/^ *//')
    wait "${programs[0]}" || fail "program 1 ended with $?"
    wait "${programs[1]}" || fail "program 2 ended with $?"
    programs=()
    [ "$held" = "2 /run/lock/morvane-i2c-file-$(stat -c %d-%i "$socket.adapter")-0x38.lock" ] ||
        fail "the lock files the programs hold: $held"
    neither_rewrote
    ! grep -h "left alone" "$work"/said* || fail "a display was left alone"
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
stopped_program_holds_the_next_back_2s_in_all)
    # The same stop, program 2 started after it: identifying the module and
    # driving it wait for program 1 once, 2 s in all, not 2 s each.
    start --bus-speed 10000
    text=$(printf 'A%.0s' $(seq 1000))
    "$drive" init "print:$text" sleep:10 2>"$work/said1" &
    programs+=($!)
    wait_until 5 row_is '|AAAAAAAAAAAAAAAA|' || fail "program 1's print did not start"
    kill -STOP "${programs[0]}"
    started=$(date +%s%N)
    "$drive" init print:BBBBBBB pause 2>"$work/said2" < <(sleep 10) &
    programs+=($!)
    wait_until 8 row_is '|BBBBBBB         |' || fail "program 2's text"
    took=$((($(date +%s%N) - started) / 1000000))
    [ "$took" -lt 3500 ] || fail "program 2's text came after $took ms"
    ;;
*)
    echo "unknown case $case_name"
    exit 2
    ;;
esac
echo "ok: $case_name"

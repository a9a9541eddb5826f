#!/usr/bin/env bash
# The library on the adapters people plug a module into, each as lcdsim-run
# models it: USB bridges that refuse long writes, a PC's SMBus host, a
# Raspberry Pi 5's controller, and a stuck bus beside a good one. lcdsim at
# 0x27, so that the library looks for the display; its socket is kept out of
# the library's sight, so that it takes the adapter. One case per run:
#   adapters_e2e.sh CASE LCDSIM LCDSIM_RUN DRIVE
set -euo pipefail
case_name=$1 lcdsim=$2 run=$3 drive=$4
# shellcheck source=tests/e2e/prologue.sh
source "$(dirname "$0")/prologue.sh"
mkdir -m 700 "$work/run" "$work/elsewhere"
socket=$work/run/lcd.sock
export XDG_RUNTIME_DIR=$work/elsewhere
shown_on_failure+=("the library said=$work/said")

start --address 0x27

# Init and a 16-character print through lcdsim-run's buses, then another and
# the first again at the start of the line a few times, each changing every
# cell, so that each goes whole: each write that goes while a length limit is
# being learned carries the display's bytes, so learning takes a few presses.
# The glass and the lines said are then checked.
drive_on() {
    local again=()
    for _ in 1 2 3; do again+=(pos:0 print:ABCDEFGHIJKLMNOP pos:0 print:0123456789abcdef); done
    "$run" --socket "$socket" "$@" "$drive" init print:0123456789abcdef "${again[@]}" \
        2>"$work/said" || fail "drive_display ended with $?"
}

expect_glass() {
    local expected=$'|0123456789abcdef|\n|                |\ncursor - off display on'
    [ "$(last_frame)" = "$expected" ] || fail "the glass: $(last_frame)"
}

# The lines said, with the display's finding at 0x27 first.
found_at_0x27="morvane: /dev/i2c-1 (NAME): nothing answers at 0x38; the display answers at 0x27 (set MORVANE_ADDRESS=0x27 to choose it)"

expect_said() {  # LINE...: what the library said, a sanitizer's own lines aside
    local expected said
    expected=$(printf '%s\n' "$@")
    said=$(grep -v '^==[0-9]*==' "$work/said" || true)
    [ "$said" = "$expected" ] || fail "said:"$'\n'"$(cat "$work/said")"$'\n'"expected:"$'\n'"$expected"
}

# A USB bridge that refuses long writes: KIND NAME LIMIT.
bridge() {
    drive_on --bus "1:$1"
    expect_glass
    expect_said "${found_at_0x27/NAME/$2}" \
        "morvane: /dev/i2c-1 ($2) takes at most $3 bytes at a time: longer writes go in pieces"
}

case $case_name in
cp2112) bridge cp2112 "CP2112 SMBus Bridge on hidraw0" 61 ;;
cp2615) bridge cp2615 "CP2615 I2C bridge" 54 ;;
ch341) bridge ch341 "i2c-ch341-usb at bus 001 device 004" 26 ;;
smbus)
    # A PC's own SMBus host is never probed by itself: it is named.
    export MORVANE_DEVICE=/dev/i2c-1
    drive_on --bus 1:smbus
    expect_glass
    expect_said "${found_at_0x27/NAME/SMBus I801 adapter at f040}"
    ;;
no_zero_length)
    drive_on --bus 1:no-zero-length
    expect_glass
    expect_said "${found_at_0x27/NAME/Synopsys DesignWare I2C adapter}"
    ;;
stuck_beside_a_good_one)
    # One timeout for the stuck bus, named, then the good one is searched.
    started=$(date +%s%N)
    drive_on --bus 1:stuck --bus 3
    took_ms=$((($(date +%s%N) - started) / 1000000))
    expect_glass
    expect_said "morvane: /dev/i2c-1 (bcm2835 (i2c@7e804000)): the bus does not answer in time (SDA or SCL held low? check the wiring, the pull-ups and the module's power)" \
        "morvane: /dev/i2c-3 (lcdsim virtual bus): nothing answers at 0x38; the display answers at 0x27 (set MORVANE_ADDRESS=0x27 to choose it)"
    # One stuck transfer (1 s) and the good bus's search and initialisation;
    # sixteen timeouts would be 16 s.
    [ "$took_ms" -lt 6000 ] || fail "LCD_Init took $took_ms ms"
    # When no display is found, the stuck one is named.
    MORVANE_ADDRESS=0x30 "$run" --socket "$socket" --bus 1:stuck --bus 3 "$drive" init \
        2>"$work/said" || true
    grep -qx "morvane: /dev/i2c-1 (bcm2835 (i2c@7e804000)): the bus does not answer in time (SDA or SCL held low? check the wiring, the pull-ups and the module's power)" "$work/said" ||
        fail "the stuck bus is not named"
    ;;
fifty_five_buses)
    # More adapters than umockdev serves open at once: the search's opens past
    # the 50th are refused, said once by lcdsim-run and by the library for each,
    # and the program ends as a search among many answering displays does.
    buses=()
    for n in $(seq 55); do buses+=(--bus "$n"); done
    "$run" --socket "$socket" "${buses[@]}" "$drive" init print:x 2>"$work/said" ||
        fail "it ended with $?"
    grep -qx "lcdsim-run: /dev/i2c-51: umockdev serves at most 50 open adapters to a program: Too many open files" \
        "$work/said" || fail "not said by lcdsim-run"
    grep -qx "morvane: /dev/i2c-55: cannot open for the display at 0x38: Too many open files" \
        "$work/said" || fail "not said by the library"
    ;;
under_valgrind)
    # A print, a second's wait, then 40 characters: the exit's drain writes to
    # what the adapter learned after every static of the program is gone.
    command -v valgrind >/dev/null || { echo "skipped: no valgrind"; exit 77; }
    "$run" --socket "$socket" --bus 1 valgrind -q --error-exitcode=1 "$drive" init \
        print:Starting sleep:1 print:0123456789abcdefghijklmnopqrstuvwxyzABCD \
        2>"$work/said" || fail "valgrind found faults ($?)"
    [ "$(last_frame | head -2)" = $'|Starting01234567|\n|wxyzABCD        |' ] || fail "the glass: $(last_frame)"
    expect_said "${found_at_0x27/NAME/lcdsim virtual bus}"
    ;;
init_again_at_exit)
    # The program ends with an LCD_Init still to do: the exit's drain searches
    # again, after every static of the program is gone, and finds the display.
    "$run" --socket "$socket" --bus 1 "$drive" init print:first sleep:0.3 init print:second \
        2>"$work/said" || fail "it ended with $?"
    [ "$(last_frame | head -1)" = "|second          |" ] || fail "the glass: $(last_frame)"
    expect_said "${found_at_0x27/NAME/lcdsim virtual bus}" "${found_at_0x27/NAME/lcdsim virtual bus}"
    ;;
fork_on_an_adapter)
    # A fork with the library's bus open on an adapter: the child closes the
    # parent's descriptor, finds the display as its parent did, and goes on
    # from the parent's module.
    timeout -k 1 30 "$run" --socket "$socket" --bus 1 "$drive" init print:parent sleep:0.3 fork \
        print:+child 2>"$work/said" || fail "it ended with $?"
    [ "$(last_frame | head -1)" = "|parent+child    |" ] || fail "the glass: $(last_frame)"
    expect_said "${found_at_0x27/NAME/lcdsim virtual bus}" "${found_at_0x27/NAME/lcdsim virtual bus}"
    ;;
*)
    echo "unknown case $case_name"
    exit 2
    ;;
esac
echo "ok: $case_name"

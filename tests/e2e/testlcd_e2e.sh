#!/usr/bin/env bash
# The real program in a real X server, with a recording driver library put in
# place through LD_LIBRARY_PATH. One case per run:
#   testlcd_e2e.sh CASE TESTLCD RECORDING_DIR INCOMPLETE_DIR XWINDOW
# Each case label at a line's start is a test; tests/e2e/CMakeLists.txt reads them here.
set -euo pipefail
case_name=$1 testlcd=$2 recording=$3 incomplete=$4 xwindow=$5
source "$(dirname "$0")/x_session.sh"
export MORVANE_RECORD="$work/calls" LC_ALL=C.UTF-8
title="Test LCD"

fail() { echo "FAIL: $*"; [ -f "$MORVANE_RECORD" ] && { echo "calls:"; cat "$MORVANE_RECORD"; }; exit 1; }
calls() { cat "$MORVANE_RECORD" 2>/dev/null || true; }

start() {  # runs testlcd with the given library directory; waits for its window
    LD_LIBRARY_PATH=$1 "$testlcd" >"$work/out" 2>&1 &
    program=$!
    window=$("$xwindow" wait-map "$title" 10000) || fail "no window appeared"
    # Read at once: what the program called before its window was mapped.
    at_map=$(calls)
    xdotool windowfocus --sync "$window"
    sleep 0.3  # the window takes the focus and gives it to its first control
}

finish() {  # waits for the program's end; checks its exit code
    wait_until 5 process_ended "$program" || { kill "$program"; fail "still running"; }
    local code=0
    wait "$program" || code=$?
    [ "$code" -eq "$1" ] || fail "exit code $code, expected $1"
}

expect_no_start() {  # PROGRAM LIBRARY_DIR LOADER_MESSAGE: the loader refuses, no code runs
    local code=0
    LD_LIBRARY_PATH=$2 "$1" >"$work/out" 2>&1 || code=$?
    [ "$code" -eq 127 ] || fail "exit code $code, expected 127"
    grep -q "$3" "$work/out" || fail "$(cat "$work/out")"
    "$xwindow" mapped "$title" && fail "a window appeared"
    expect_calls ""
}

expect_calls() {
    local expected=$1
    [ "$(calls)" = "$expected" ] || fail "calls differ from: $expected"
}

case $case_name in
space_at_once_quits)
    start "$recording"
    [ "$at_map" = "LCD_Init 112" ] || fail "before the window was mapped: '$at_map'"
    xdotool key space
    finish 0
    expect_calls "LCD_Init 112"
    ;;
alt_e_sends_the_text)
    start "$recording"
    xdotool key alt+e
    wait_until 3 grep -qs LCD_Print "$MORVANE_RECORD" || true
    "$xwindow" close "$window"
    finish 0
    expect_calls $'LCD_Init 112\nLCD_Print Entrez le texte'
    ;;
close_box_quits)
    start "$recording"
    "$xwindow" close "$window"
    finish 0
    expect_calls "LCD_Init 112"
    ;;
no_library_no_start)
    # A copy of the program where neither its run path nor the search path finds a
    # driver; one in the working directory is not taken either.
    mkdir -p "$work/bin"
    cp "$testlcd" "$work/bin/"
    cd "$recording"
    expect_no_start "$work/bin/testlcd" "$work/empty" "libmorvane.so.1: cannot open shared object file"
    ;;
incomplete_library_no_start)
    expect_no_start "$testlcd" "$incomplete" "undefined symbol: LCD_Curseur"
    ;;
*)
    echo "unknown case $case_name"
    exit 2
    ;;
esac
echo "ok: $case_name"

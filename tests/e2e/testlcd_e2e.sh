#!/usr/bin/env bash
# The real program in a real X server, with a recording driver library put in
# place through LD_LIBRARY_PATH, or with its own beside lcdsim. One case per run:
#   testlcd_e2e.sh CASE TESTLCD RECORDING_DIR INCOMPLETE_DIR XWINDOW LCDSIM
# Each case label at a line's start is a test; tests/e2e/CMakeLists.txt reads them here.
set -euo pipefail
case_name=$1 testlcd=$2 recording=$3 incomplete=$4 xwindow=$5 lcdsim=$6
# shellcheck source=tests/e2e/prologue.sh
source "$(dirname "$0")/prologue.sh"
start_x_session
export MORVANE_RECORD="$work/calls" LC_ALL=C.UTF-8
title="Test LCD"
shown_on_failure=("calls=$MORVANE_RECORD" "${shown_on_failure[@]}" "testlcd=$work/out")

calls() { cat "$MORVANE_RECORD" 2>/dev/null || true; }

start_testlcd() {  # runs testlcd with the given library directory; waits for its window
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
    program=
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


# The real library with no setting but those given, beside lcdsim on the default
# socket of a private XDG_RUNTIME_DIR, started with the given options.
start_beside_lcdsim() {
    export XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run
    mkdir -m 700 "$work/run"
    start "$@"
    start_testlcd "$work/none"
}
# Alt+E, then the window closed once the glass shows the text: ROW, on a
# 16-column glass by default.
send_the_text() {
    local row=${1:-'|Entrez le texte |'}
    xdotool key alt+e
    glass_shows() { last_frame | grep -qxF "$row"; }
    wait_until 10 glass_shows || true
    "$xwindow" close "$window"
    finish 0
    program=
}

# graphic_oled_alone KIND WHAT: only a graphic OLED where the library looks (the
# simulated module sits at 0x50, where it never looks). What a person sees is
# what answered, called WHAT, that it is left alone, how a US2066 character OLED
# there is chosen, and no "nothing answers" where something did.
graphic_oled_alone() {
    start_beside_lcdsim --address 0x50 --extra-device "0x3c:$1"
    xdotool key alt+e
    sleep 1
    "$xwindow" close "$window"
    finish 0
    program=
    local expected="morvane: $work/run/morvane-lcd.sock: what answers at 0x3c is $2, not a character display: it is left alone (a US2066 character OLED there is driven with MORVANE_ADDRESS=0x3c)
morvane: $work/run/morvane-lcd.sock: nothing answers at 0x38, and no display answers in 0x20-0x27 or 0x38-0x3f beside what is left alone: check the module's wiring and power"
    [ "$(grep '^morvane: ' "$work/out")" = "$expected" ] || fail "said: $(cat "$work/out")"
    only_lone_control_bytes_at 0x3c
}
# What lcdsim said was written to a graphic OLED or a chip's shared addresses.
noted_writes() { grep '^lcdsim: written at' "$work/err" || true; }
# Every write a graphic OLED at ADDRESS got was a lone control byte: no command.
only_lone_control_bytes_at() {
    local others
    others=$(noted_writes | grep "at $1, " | grep -v -E ': (00|80)$' || true)
    [ -z "$others" ] || fail "a graphic OLED got more than lone control bytes: $others"
}

case $case_name in
space_at_once_quits)
    start_testlcd "$recording"
    [ "$at_map" = "LCD_Init 112" ] || fail "before the window was mapped: '$at_map'"
    xdotool key space
    finish 0
    expect_calls "LCD_Init 112"
    ;;
alt_e_sends_the_text)
    start_testlcd "$recording"
    xdotool key alt+e
    wait_until 3 grep -qs LCD_Print "$MORVANE_RECORD" || true
    "$xwindow" close "$window"
    finish 0
    expect_calls $'LCD_Init 112\nLCD_Print Entrez le texte'
    ;;
close_box_quits)
    start_testlcd "$recording"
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
stopped_display_then_power_cycle)
    # The real library, lcdsim stopped (SIGSTOP): the window maps and the press
    # returns; once lcdsim goes on the text arrives, and after its power cycle
    # (F5) the library shows it again by itself.
    export XDG_CONFIG_HOME=$work/config
    mkdir -m 700 "$work/run"
    export MORVANE_DEVICE=$work/run/lcd.sock
    socket=$MORVANE_DEVICE
    start_with_window
    glass=$(timeout 10 xdotool search --sync --onlyvisible --name "^lcdsim 16x2$" | head -1)
    [ -n "$glass" ] || fail "no lcdsim window"
    kill -STOP "$simulator"
    "$testlcd" >"$work/out" 2>&1 &
    program=$!
    window=$("$xwindow" wait-map "$title" 10000) || fail "no window while lcdsim is stopped"
    xdotool windowfocus --sync "$window"
    sleep 0.3
    # Each press answers a window manager's ping at once, where it used to
    # freeze the window for the bus's 2 s.
    press() {
        xdotool "$@"
        "$xwindow" ping "$window" 1500 >/dev/null || fail "no answer to a ping after: $*"
    }
    press mousemove --window "$window" 44 132 click 1  # Auto: the clock starts,
    press mousemove --window "$window" 44 132 click 1  # and stops
    for key in alt+c alt+e alt+l alt+u alt+h; do  # Cls, Envoi, Ligne, Curseur, Home
        press key "$key"
    done
    kill -CONT "$simulator"
    shown='|Entrez le texte |'
    texts() { grep -c -F -- "$shown" "$work/dump" || true; }
    for _ in $(seq 200); do
        [ "$(last_frame)" = "$shown"$'\n|                |\ncursor 0,0 underline display on' ] && break
        sleep 0.1
    done
    [ "$(last_frame | head -1)" = "$shown" ] || fail "the text never arrived"
    [ "$(last_frame | tail -1)" = "cursor 0,0 underline display on" ] || fail "the cursor"
    before=$(texts)
    xdotool windowfocus --sync "$glass" key F5
    for _ in $(seq 100); do [ "$(texts)" -gt "$before" ] && break; sleep 0.1; done
    [ "$(texts)" -gt "$before" ] || fail "the text did not come back after the power cycle"
    "$xwindow" close "$window"
    finish 0
    ;;
grove_board_shows_the_text_lit_white)
    # An AiP31068 at 0x3E with its PCA9633 at 0x62, found with no setting.
    start_beside_lcdsim --controller aip31068 --backlight-chip pca9633@0x62
    send_the_text
    [ "$(last_frame)" = $'|Entrez le texte |\n|                |\ncursor 0,15 off display on\nbacklight #ffffff' ] ||
        fail "the glass: $(last_frame)"
    grep -q "the display answers at 0x3e (an AiP31068 with a PCA9633 backlight at 0x62; set MORVANE_ADDRESS=0x3e to choose it)" "$work/out" ||
        fail "the found line: $(cat "$work/out")"
    [ -z "$(noted_writes)" ] || fail "written to a shared address: $(noted_writes)"
    ;;
waveshare_board_shows_the_text_lit_white)
    start_beside_lcdsim --controller aip31068 --backlight-chip pca9633@0x60
    send_the_text
    [ "$(last_frame | tail -1)" = "backlight #ffffff" ] || fail "the glass: $(last_frame)"
    last_frame | grep -q '^|Entrez le texte |$' || fail "the glass: $(last_frame)"
    [ -z "$(noted_writes)" ] || fail "written to a shared address: $(noted_writes)"
    ;;
st7032_alone_shows_the_text)
    # Its glass shows nothing until booster and follower are on: the text shows.
    start_beside_lcdsim --controller st7032
    send_the_text
    [ "$(last_frame)" = $'|Entrez le texte |\n|                |\ncursor 0,15 off display on' ] ||
        fail "the glass: $(last_frame)"
    grep -q "an ST7032i or AiP31068, cannot be read: what it shows is not checked (MORVANE_REFRESH=SECONDS" "$work/out" ||
        fail "the board line: $(cat "$work/out")"
    ;;
us2066_by_its_address_shows_the_text)
    # As it powers on it reads as a graphic OLED would: MORVANE_ADDRESS chooses it.
    MORVANE_ADDRESS=0x3c start_beside_lcdsim --size 20x4 --controller us2066
    send_the_text '|Entrez le texte     |'
    last_frame | grep -q '^|Entrez le texte     |$' || fail "the glass: $(last_frame)"
    ;;
graphic_oled_alone_is_left_alone)
    # Switched off, its status (0x40) tells a graphic display.
    graphic_oled_alone ssd1306 "a graphic display (SSD1306 or SH1106)"
    ;;
switched_on_graphic_oled_alone_is_left_alone)
    # Switched on, it reads 0, as another chip may.
    graphic_oled_alone ssd1306-on "a graphic display or another chip"
    ;;
graphic_oled_beside_a_backpack)
    # A switched-on graphic OLED (status 0x00) beside a backpack at 0x27: the
    # backpack is found and used, the OLED said and given no command.
    start_beside_lcdsim --address 0x27 --extra-device 0x3c:ssd1306-on
    send_the_text
    last_frame | grep -q '^|Entrez le texte |$' || fail "the glass: $(last_frame)"
    grep -q "what answers at 0x3c is a graphic display" "$work/out" || fail "not said: $(cat "$work/out")"
    grep -q "the display answers at 0x27 (set MORVANE_ADDRESS=0x27 to choose it)" "$work/out" ||
        fail "the found line: $(cat "$work/out")"
    only_lone_control_bytes_at 0x3c
    ;;
two_windows_on_one_lcdsim)
    # Two testlcd on one lcdsim, the real library in each: each press shows what
    # it asks for, and neither window's checks rewrite the other's text.
    mkdir -m 700 "$work/run"
    socket=$work/run/lcd.sock
    export MORVANE_DEVICE=$socket
    start
    glass_is() { [ "$(last_frame | head -2)" = "$1" ]; }
    expect_glass() { wait_until 5 glass_is "$1" || fail "the glass is not:"$'\n'"$1"; }
    press() {  # WINDOW KEY...
        local on=$1
        shift
        xdotool windowfocus --sync "$on"
        sleep 0.2
        xdotool key "$@"
    }
    text='|Entrez le texte |' blank='|                |'
    windows() { xdotool search --onlyvisible --name "^$title\$" 2>/dev/null || true; }
    new_window() {  # the one window named so that is not among those given
        local id
        for _ in $(seq 100); do
            id=$(windows | grep -vxF "${1:-none}" | head -1)
            [ -n "$id" ] && { echo "$id"; return 0; }
            sleep 0.1
        done
        return 1
    }
    "$testlcd" >"$work/out" 2>&1 &
    program=$!
    first=$(new_window) || fail "no first window"
    "$testlcd" >"$work/out2" 2>&1 &
    second_program=$!
    second=$(new_window "$first") || fail "no second window"
    sleep 1  # each has initialised the display
    press "$first" alt+e
    expect_glass "$text"$'\n'"$blank"
    sleep 1.5  # a check of the second's meets the first's text: it knows it shares the display
    press "$second" alt+l alt+e  # the second line
    expect_glass "$text"$'\n'"$text"
    press "$first" alt+c  # Cls: the first window's own text goes, and the second's
    expect_glass "$blank"$'\n'"$blank"
    # The second writes from where it left its counter, the end of line two.
    press "$second" alt+e
    edge='|               E|'
    expect_glass "$blank"$'\n'"$edge"
    press "$first" alt+h alt+e
    expect_glass "$text"$'\n'"$edge"
    sleep 3  # checks of both
    glass_is "$text"$'\n'"$edge" || fail "rewritten"
    changes=$(awk 'BEGIN { RS = "" } { split($0, l, "\n"); print l[1] "/" l[2] }' "$work/dump" | uniq)
    [ "$(printf '%s\n' "$changes" | tail -5)" = "$text/$blank
$text/$text
$blank/$blank
$blank/$edge
$text/$edge" ] || fail "the glass's changes: $changes"
    ! grep -h "had lost" "$work/out" "$work/out2" || fail "a display said lost"
    "$xwindow" close "$first"
    "$xwindow" close "$second"
    finish 0
    wait "$second_program" || fail "the second window's program ended with $?"
    program=
    stop_simulator
    ;;
*)
    echo "unknown case $case_name"
    exit 2
    ;;
esac
echo "ok: $case_name"

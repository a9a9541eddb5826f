#!/usr/bin/env bash
# TestLCD.exe under Wine in a private Xvfb, a recording Morvane.dll beside it
# (or none), keys sent to its window, its window tree read from outside; in the
# glass_ cases the real Morvane.dll beside it, against the Linux lcdsim over TCP
# on the library's default port, and what lcdsim shows read from its dump.
# One case per run:
#   testlcd_wine_e2e.sh CASE WINE PREFIX TESTLCD_EXE RECORDING_DLL WINDOW_TREE_EXE [MORVANE_DLL LCDSIM]
# Each case label at a line's start is a test; tests/windows/CMakeLists.txt reads them here.
set -euo pipefail
case_name=$1 wine=$2 prefix=$3 testlcd=$4 recording=$5 window_tree=$6
morvane=${7-} lcdsim=${8-}
# shellcheck source=tests/windows/wine_session.sh
source "$(dirname "$0")/wine_session.sh"
work=$(mktemp -d)
program='' simulator=''
cleanup() {
    [ -z "$program" ] || { kill "$program" 2>/dev/null || true; wait "$program" 2>/dev/null || true; }
    [ -z "$simulator" ] || { kill "$simulator" 2>/dev/null || true; wait "$simulator" 2>/dev/null || true; }
    end_wine_session
    rm -rf "$work"
}
trap cleanup EXIT
wine_session "$wine" "$prefix"
# use_locale NAME: the program and date(1) under LC_ALL=NAME.UTF-8, a locale built
# here with localedef into a private LOCPATH; nothing on the machine changes.
use_locale() {
    export LOCPATH=$work/locales
    mkdir -p "$LOCPATH"
    localedef -i "$1" -f UTF-8 "$LOCPATH/$1.UTF-8" 2>/dev/null || true
    [ -d "$LOCPATH/$1.UTF-8" ] || fail "localedef could not build $1.UTF-8"
    export LC_ALL=$1.UTF-8
}
export TZ=UTC MORVANE_RECORD
MORVANE_RECORD=$(windows_path "$work/calls")
title="Test LCD"
init="LCD_Init 112 visible=0"  # called once, before the window shows

fail() {
    echo "FAIL: $*"
    echo "--- calls:"
    cat "$work/calls" 2>/dev/null || true
    echo "--- TestLCD.exe said:"
    tr -d '\r' <"$work/out" 2>/dev/null | tail -n 20 || true
    if [ -n "$simulator" ]; then
        echo "--- lcdsim shows:"
        glass
        echo "--- lcdsim said:"
        cat "$work/lcdsim.err" 2>/dev/null || true
    fi
    exit 1
}

calls() { cat "$work/calls" 2>/dev/null || true; }
expect_calls() { [ "$(calls)" = "$1" ] || fail "calls differ from: $1"; }

# start_testlcd [without-dll|real-dll]: TestLCD.exe from a folder of its own,
# the recording DLL beside it unless told; waits for its window.
start_testlcd() {
    mkdir -p "$work/app"
    cp "$testlcd" "$work/app/TestLCD.exe"
    case ${1-} in
    without-dll) ;;
    real-dll) cp "$morvane" "$work/app/Morvane.dll" ;;
    *) cp "$recording" "$work/app/Morvane.dll" ;;
    esac
    "$wine" "$work/app/TestLCD.exe" >"$work/out" 2>&1 &
    program=$!
    [ "${1-}" = without-dll ] && return
    window=$(timeout 20 xdotool search --sync --onlyvisible --name "^$title\$" | head -n 1) ||
        fail "no window appeared"
    if [ "${1-}" != real-dll ]; then
        at_map=$(calls)
        [ "$at_map" = "$init" ] || fail "before the window showed, calls were: $at_map"
    fi
    # Keys reach it once Wine has made it active and it has given "&Quitte" the focus.
    wait_until 10 focused 107 || fail "\"&Quitte\" has not the focus"
}

focused() { tree list "$title" | grep -q "^focus $1\$"; }

key() { xdotool key --window "$window" "$@" 2>/dev/null; }  # past a warning Xvfb gives it

tree() { "$wine" "$window_tree" "$@" | tr -d '\r'; }


# Waits for a call to be recorded (keys reach the program asynchronously).
await_calls() { wait_until 10 sh -c "[ \"\$(cat '$work/calls')\" = '$1' ]" || fail "calls differ from: $1"; }

finish() {  # CODE: waits for the program's end; checks its exit code
    wait_until 10 process_ended "$program" || fail "still running"
    local code=0
    wait "$program" || code=$?
    program=
    [ "$code" -eq "$1" ] || fail "exit code $code, expected $1"
}

# start_lcdsim [OPTION...]: the Linux lcdsim, windowless, on the library's
# default TCP port and a private socket, each frame it shows dumped; waits until
# it answers. No setting of the caller's: the library looks where a Windows
# program's does.
start_lcdsim() {
    [ -x "$lcdsim" ] || fail "no lcdsim given"
    unset MORVANE_DEVICE MORVANE_ADDRESS MORVANE_WIRING MORVANE_BACKLIGHT MORVANE_REFRESH MORVANE_CONTRAST
    export XDG_RUNTIME_DIR=$work/run
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    "$lcdsim" --no-window --dump --socket "$XDG_RUNTIME_DIR/lcd.sock" --listen tcp:7840 "$@" \
        >"$work/dump" 2>"$work/lcdsim.err" &
    simulator=$!
    wait_for_lcdsim "$simulator" "$work/lcdsim.err" || fail "lcdsim did not start"
}
# What lcdsim shows now: its last frame dumped.
glass() { awk 'BEGIN { RS = ""; ORS = "" } { frame = $0 } END { print frame }' "$work/dump" 2>/dev/null; }
glass_line() { glass | sed -n "$1p"; }  # ROW (1 the top)
glass_row_is() { [ "$(glass_line "$1")" = "$2" ]; }
expect_glass_line() {  # ROW TEXT: TEXT, padded to the 16 columns, on that row (within 10 s)
    local row
    row=$(printf '|%-16s|' "$2")
    wait_until 10 glass_row_is "$1" "$row" || fail "row $1 of the glass is not: $row"
}

still_running() { sleep 1; process_ended "$program" && fail "the program ended"; true; }

# The clock switched on from the keyboard: Shift+Tab goes from "&Quitte",
# focused at start, back round to "Auto", and space presses it.
switch_clock_on() {
    key shift+Tab space
    wait_until 10 grep -q '^LCD_Print' "$work/calls" || fail "no clock line"
}
clock_line() { grep '^LCD_Print' "$work/calls" | tail -n 1 | sed 's/^LCD_Print //'; }

# expect_clock_line DATE_FORMAT TIME_FORMAT: the line is date(1)'s, in these
# formats, at a moment between the press and the reading.
expect_clock_line() {
    local before after line
    before="$(date "+$1")     $(date "+$2")"
    switch_clock_on
    after="$(date "+$1")     $(date "+$2")"
    line=$(clock_line)
    [ "$line" = "$before" ] || [ "$line" = "$after" ] ||
        fail "clock line '$line', date says '$before' or '$after'"
    echo "$LC_ALL: $line"
    key alt+q
    finish 0
}

use_locale en_US  # code page 1252, unless a case says otherwise
case $case_name in
envoi_at_once_sends_the_starting_text)
    start_testlcd
    key alt+e
    await_calls "$init
LCD_Print Entrez le texte"
    key alt+q
    finish 0
    ;;
enter_ends_the_program)
    start_testlcd
    key Return
    finish 0
    expect_calls "$init"
    ;;
space_ends_the_program)
    start_testlcd
    key space
    finish 0
    expect_calls "$init"
    ;;
enter_and_escape_in_the_text_box_do_nothing)
    start_testlcd
    key Tab Tab  # "&Cls", then the text box
    wait_until 5 focused 101 || fail "the text box has not the focus"
    key Return Escape
    still_running
    tree list "$title" | grep -q ',default' && fail "a button is the default"
    expect_calls "$init"
    key alt+q
    finish 0
    ;;
close_box_ends_the_program)
    start_testlcd
    key alt+F4
    finish 0
    expect_calls "$init"
    ;;
cursor_goes_1_then_0)
    start_testlcd
    key alt+u
    await_calls "$init
LCD_Curseur 1"
    key alt+u
    await_calls "$init
LCD_Curseur 1
LCD_Curseur 0"
    key alt+q
    finish 0
    ;;
mnemonics_press_their_buttons)
    start_testlcd
    key alt+h alt+c alt+e alt+l alt+u
    await_calls "$init
LCD_Pos 0
LCD_Cls
LCD_Print Entrez le texte
LCD_Pos 64
LCD_Curseur 1"
    key alt+q
    finish 0
    ;;
scaled_from_96_dpi)
    # At 144 dpi everything is half as large again; the setting is the prefix's,
    # put back at the end.
    "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f >/dev/null 2>&1
    trap '"$wine" reg delete "HKCU\\Control Panel\\Desktop" /v LogPixels /f >/dev/null 2>&1; cleanup' EXIT
    start_testlcd
    actual=$(tree list "$title" | grep -E '^(window|107|101|100) ')
    expected="window 312 165 363 270 sysmenu minimize sizable
100 Static 24 12 120 20 - Texte à afficher :
107 Button 240 132 86 38 tab,default &Quitte
101 Edit 24 36 302 32 tab Entrez le texte"
    [ "$actual" = "$expected" ] || fail "at 144 dpi the window tree is:
$actual"
    key alt+q
    finish 0
    ;;
quitte_in_clock_mode)
    start_testlcd
    switch_clock_on
    tree list "$title" | grep -q '^108 Button .* Stop$' || fail "the caption is not Stop"
    line=$(clock_line)
    key alt+q
    finish 0
    expect_calls "$init
LCD_Pos 0
LCD_Print $line"
    ;;
clock_line_fr_FR)
    use_locale fr_FR
    start_testlcd
    expect_clock_line %d/%m/%Y %H:%M:%S
    ;;
clock_line_de_DE)
    use_locale de_DE
    start_testlcd
    expect_clock_line %d.%m.%Y %H:%M:%S
    ;;
clock_line_en_US)
    use_locale en_US
    start_testlcd
    expect_clock_line %-m/%-d/%Y "%-I:%M:%S %p"
    ;;
accent_goes_as_its_code_page_byte)
    # Code page 1252: "à" is 0xE0; "Ω" it lacks, and its default character stands in.
    start_testlcd
    tree settext "$title" 101 "àΩ" || fail "no text box"
    key alt+e
    wait_until 5 grep -aq '^LCD_Print' "$work/calls" || fail "nothing printed"
    [ "$(grep -a '^LCD_Print' "$work/calls" | od -An -tx1 | tr -d ' \n')" = "4c43445f5072696e7420e03f0a" ] ||
        fail "not the bytes E0 3F"
    key alt+q
    finish 0
    ;;
controls_where_the_layout_puts_them)
    start_testlcd
    expected="window 208 110 242 180 sysmenu minimize sizable
focus 107
100 Static 16 8 80 13 - Texte à afficher :
107 Button 160 88 57 25 tab,default &Quitte
103 Button 88 56 57 25 tab &Cls
101 Edit 16 24 201 21 tab Entrez le texte
104 Button 160 56 57 25 tab &Envoi
105 Button 16 88 57 25 tab &Ligne
106 Button 88 88 57 25 tab C&urseur
102 Button 16 56 57 25 tab &Home
108 Button 16 120 57 25 tab Auto"
    actual=$(tree list "$title")
    [ "$actual" = "$expected" ] || fail "the window tree is:
$actual"
    # Resized from its border, the window keeps its controls where they were.
    xdotool windowsize "$window" 400 300
    wait_until 5 sh -c "! \"$wine\" \"$window_tree\" list '$title' | grep -q '^window 208 110 242 180 '" ||
        fail "the window kept its size"
    [ "$(tree list "$title" | tail -n +3)" = "$(echo "$expected" | tail -n +3)" ] ||
        fail "the controls moved with the border: $(tree list "$title")"
    key alt+q
    finish 0
    ;;
without_morvane_dll_no_window)
    start_testlcd without-dll
    code=0
    wait_until 10 process_ended "$program" || fail "still running"
    wait "$program" || code=$?
    program=
    [ "$code" -ne 0 ] || fail "exit code 0"
    xdotool search --onlyvisible --name "^$title\$" >/dev/null && fail "a window appeared"
    [ ! -e "$work/calls" ] || fail "a call was made"
    ;;
glass_envoi_shows_the_starting_text)
    start_lcdsim
    start_testlcd real-dll
    key alt+e
    expect_glass_line 1 "Entrez le texte"
    key alt+q
    finish 0
    ;;
glass_quitte_leaves_the_last_text)
    # Envoi and Quitte at once while lcdsim is stopped: the text is still queued
    # as the program ends, and the exit's drain puts it on the glass once lcdsim
    # goes on (within the drain's 5 s).
    start_lcdsim
    start_testlcd real-dll
    tree settext "$title" 101 "Au revoir" || fail "no text box"
    expect_glass_line 1 ""  # LCD_Init done
    kill -STOP "$simulator"
    key alt+e alt+q
    sleep 1
    kill -CONT "$simulator"
    finish 0
    expect_glass_line 1 "Au revoir"
    ;;
*)
    echo "no case $case_name"
    exit 2
    ;;
esac
echo "PASS: $case_name"

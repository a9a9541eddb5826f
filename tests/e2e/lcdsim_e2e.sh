#!/usr/bin/env bash
# The virtual display, as a script would use it: lcdsim --dump against the real
# driver library. One case per run:
#   lcdsim_e2e.sh CASE LCDSIM DRIVE_DISPLAY BUS_NOISE HELLO_LCD
# Each case label at a line's start (or a row of the wiring table) is a test;
# tests/e2e/CMakeLists.txt reads them here.
set -euo pipefail
case_name=$1 lcdsim=$2 drive=$3 noise=$4 hello=$5
# shellcheck source=tests/e2e/prologue.sh
source "$(dirname "$0")/prologue.sh"
socket=$work/run/lcd.sock
export MORVANE_DEVICE=$socket

case $case_name in
five_operations)
    # Every frame, in order: power-on, the wiring's detection, initialised, then one
    # for each change. Detection moves the counter as on a real module: the pins'
    # power-on state (RW and E high) is a read that ends when E first falls, then
    # the probe sets an address off the glass.
    # The library drops what a Cls makes useless: it comes once the rest is shown;
    # and a cursor switch the next replaces before anything is printed: a print
    # stands between the two.
    start
    mkfifo "$work/go"
    "$drive" init print:Hello pos:64 print:World cursor:1 \
        "print:$(printf '\xe0\x5c\x7e')" cursor:0 pause cls <"$work/go" &
    driver=$!
    exec 3>"$work/go"
    frame() { printf '%s\n%s\ncursor %s\n\n' "$1" "$2" "$3"; }
    expect_frame "|Hello           |"$'\n'"|Worldα¥→        |"$'\n'"cursor 1,8 off display on"
    echo go >&3
    exec 3>&-
    wait "$driver" || fail "the driver failed"
    expected=$(
        frame "$blank16" "$blank16" "0,0 off display off"
        frame "$blank16" "$blank16" "0,1 off display off"
        frame "$blank16" "$blank16" "- off display off"
        frame "$blank16" "$blank16" "0,0 off display on"
        frame "|Hello           |" "$blank16" "0,5 off display on"
        frame "|Hello           |" "$blank16" "1,0 off display on"
        frame "|Hello           |" "|World           |" "1,5 off display on"
        frame "|Hello           |" "|World           |" "1,5 underline display on"
        frame "|Hello           |" "|Worldα¥→        |" "1,8 underline display on"  # the ROM's glyphs
        frame "|Hello           |" "|Worldα¥→        |" "1,8 off display on"
        frame "$blank16" "$blank16" "0,0 off display on"
    )
    expect_output "$expected" cat "$work/dump"
    ;;
nothing_answers_at_another_address)
    start
    # The library finds nobody at the address it is told, names who answers, writes nothing.
    MORVANE_ADDRESS=0x27 "$drive" init print:lost 2>"$work/driver"
    [ "$(cat "$work/driver")" = "morvane: $socket: nothing answers at 0x27 (MORVANE_ADDRESS); 0x38 answers" ] ||
        fail "the library said: $(cat "$work/driver")"
    # Writes that go to nobody get no acknowledge, and lcdsim says so once.
    answers=$(python3 -c 'import socket, sys
s = socket.socket(socket.AF_UNIX, socket.SOCK_SEQPACKET); s.connect(sys.argv[1])
for _ in range(3):
    s.send(bytes([0x27 << 1, 0x08])); print(s.recv(16).hex())' "$socket")
    [ "$answers" = $'01\n01\n01' ] || fail "answers: $answers"
    warnings() { grep -c "nothing answers at 0x27" "$work/err"; }
    expect_output 1 warnings
    expect_frame "$blank16"$'\n'"$blank16"$'\n'"cursor 0,0 off display off"
    ;;
second_instance_refused)
    # The second one's probe is no transaction: the running display says nothing of
    # it, and answers it at once, even while a long write holds its paced wire.
    for paced in "" "--bus-speed 10000"; do
        # shellcheck disable=SC2086 # the options split into words
        start $paced
        "$noise" "$socket" talk "70$(printf '00%.0s' $(seq 8192))" >/dev/null 2>&1 &  # 7.4 s at 10 kHz
        other=$!
        sleep 0.2
        code=0
        "$lcdsim" --no-window --socket "$socket" 2>"$work/second" || code=$?
        [ "$code" -eq 2 ] || fail "${paced:-unpaced}: second lcdsim exit code $code"
        grep -q "another display already answers there" "$work/second" ||
            fail "${paced:-unpaced}: $(cat "$work/second")"
        grep -q "nothing answers" "$work/err" && fail "${paced:-unpaced}: the probe was taken for a write"
        stop_simulator
        wait "$other" 2>/dev/null || true
    done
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
    # Each noise client returns once its last packet is answered: after that,
    # nothing of the noise is left to land after the clean start below.
    "$noise" "$socket" flood 20000
    "$noise" "$socket" flood 20000 &
    other=$!
    "$noise" "$socket" flood 20000  # two clients at once
    wait "$other"
    kill -0 "$simulator" || fail "lcdsim died"
    "$drive" init print:alive
    expect_frame "|alive           |"$'\n'"$blank16"$'\n'"cursor 0,5 off display on"
    rss=$(awk '/VmHWM/ { print $2 }' "/proc/$simulator/status")
    [ "$rss" -lt 204800 ] || fail "peak memory $rss KiB"
    ;;
refuses_what_is_not_its_own)
    # An empty path would be an abstract socket, open to every local user.
    code=0
    "$lcdsim" --no-window --socket= 2>"$work/err" || code=$?
    [ "$code" -eq 1 ] || fail "--socket= exit code $code"
    grep -q "an empty socket path names an abstract socket" "$work/err" || fail "$(cat "$work/err")"
    # Another service's socket is left alone, and the line says what is there.
    mkdir -m 700 "$work/run"
    python3 -c 'import socket, sys, time
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM); s.bind(sys.argv[1]); s.listen()
time.sleep(30)' "$socket" &
    service=$!
    wait_until 5 test -S "$socket" || true
    code=0
    "$lcdsim" --no-window --socket "$socket" 2>"$work/err" || code=$?
    kill "$service"
    [ "$code" -eq 1 ] || fail "exit code $code beside a stream socket"
    grep -q "a socket that is not a display's is there (Protocol wrong type for socket)" \
        "$work/err" || fail "$(cat "$work/err")"
    [ -S "$socket" ] || fail "the other service's socket was removed"
    code=0
    "$lcdsim" --no-window --socket "$work/run/x" --address 0x03 2>"$work/err" || code=$?
    [ "$code" -eq 2 ] && grep -q "0x03: a reserved address" "$work/err" || fail "$(cat "$work/err")"
    ;;
stopped_display)
    start
    "$drive" init print:before
    kill -STOP "$simulator"
    # The library gives up within its time limit, says so once, and goes on.
    "$drive" init print:lost print:lost 2>"$work/driver" &
    driver=$!
    wait_until 20 process_ended "$driver" || { kill -CONT "$simulator"; fail "the library hangs"; }
    [ "$(grep -c "no answer within 2 s" "$work/driver")" -ge 1 ] || fail "said: $(cat "$work/driver")"
    # A second display does not hang on the stopped one either.
    code=0
    timeout 10 "$lcdsim" --no-window --socket "$socket" 2>"$work/second" || code=$?
    kill -CONT "$simulator"
    [ "$code" -eq 2 ] || fail "second lcdsim exit code $code"
    grep -q "another lcdsim holds the socket but does not answer" "$work/second" ||
        fail "$(cat "$work/second")"
    ;;
out_of_descriptors)
    # With few descriptors and many idle clients: no spinning, and still serving.
    (ulimit -n 40 && exec "$lcdsim" --dump --no-window --socket "$socket" >"$work/dump" 2>"$work/err") &
    simulator=$!
    wait_for_lcdsim "$simulator" "$work/err" || fail "lcdsim did not start"
    "$noise" "$socket" idle 100 3 >"$work/idle" &
    idler=$!
    sleep 1
    ticks() { awk '{ print $14 + $15 }' "/proc/$simulator/stat"; }
    before=$(ticks)
    sleep 1
    spent=$(($(ticks) - before))
    [ "$spent" -lt 30 ] || fail "lcdsim spent $spent ticks of 100 while idle clients waited"
    wait "$idler"
    [ "$(cat "$work/idle")" -gt 0 ] || fail "no client was refused"
    "$drive" init print:served
    expect_frame "|served          |"$'\n'"$blank16"$'\n'"cursor 0,6 off display on"
    ;;
client_cap)
    start
    "$noise" "$socket" idle 80 1 >"$work/idle"
    [ "$(cat "$work/idle")" -eq 16 ] || fail "$(cat "$work/idle") of 80 hung up on, not 16"
    # One more than the display serves is told so, in the answer to its request.
    "$noise" "$socket" idle 64 3 >/dev/null &
    idler=$!
    sleep 1
    answer=$("$noise" "$socket" talk 7008) || fail "the refused client read no answer"
    [ "$answer" = 03 ] || fail "the refused client heard $answer"
    wait "$idler"
    "$drive" init print:room
    expect_frame "|room            |"$'\n'"$blank16"$'\n'"cursor 0,4 off display on"
    ;;
closed_clients_free_the_wire)
    # Clients that each put 7.4 s of writes on the paced wire and go: the wire and
    # their places are free at once, and the next driver is served.
    start --bus-speed 10000
    python3 -c 'import socket, sys
clients = [socket.socket(socket.AF_UNIX, socket.SOCK_SEQPACKET) for _ in range(64)]
for s in clients:
    s.connect(sys.argv[1]); s.send(bytes([0x38 << 1]) + bytes(8192))
for s in clients:
    s.close()' "$socket"
    sleep 0.2
    begun=$(date +%s)
    "$drive" init print:served 2>"$work/driver" || fail "the driver failed: $(cat "$work/driver")"
    took=$(($(date +%s) - begun))
    [ ! -s "$work/driver" ] || fail "the driver said: $(cat "$work/driver")"
    [ "$took" -lt 20 ] || fail "the driver took $took s"  # the gone clients' wire time: 474 s
    expect_frame "|served          |"$'\n'"$blank16"$'\n'"cursor 0,6 off display on"
    ;;
dump_reader_goes_away)
    mkdir -m 700 "$work/run"
    { "$lcdsim" --dump --no-window --socket "$socket" 2>"$work/err"; echo "$?" >"$work/code"; } | head -1 >/dev/null &
    wait_until 5 lcdsim_answers "$work/err" || true  # its dump's reader may be gone already
    "$drive" init print:x
    wait_until 30 test -s "$work/code" || true
    [ "$(cat "$work/code" 2>/dev/null)" = 0 ] || fail "lcdsim ended with '$(cat "$work/code" 2>/dev/null)'"
    [ -e "$socket" ] && fail "the socket was left behind"
    : >"$work/dump"
    ;;
dump_reader_stalls)
    # A reader that reads nothing for a while, as `| sleep 300`, `| less` or Ctrl+S:
    # the display goes on serving, and says once that frames are left out; when the
    # reader reads again, whole frames come, the last the glass's latest.
    mkdir -m 700 "$work/run"
    mkfifo "$work/pipe"
    "$lcdsim" --dump --no-window --socket "$socket" >"$work/pipe" 2>"$work/err" &
    simulator=$!
    exec 3<"$work/pipe"
    wait_for_lcdsim "$simulator" "$work/err" || fail "lcdsim did not start"
    steps=(init)
    for i in $(seq 1500); do steps+=(pos:0 "print:frame $i"); done
    timeout 50 "$drive" "${steps[@]}" 2>"$work/driver" || fail "the driver failed: $(cat "$work/driver")"
    [ ! -s "$work/driver" ] || fail "the driver said: $(cat "$work/driver")"
    [ "$(grep -c "the dump's reader lags" "$work/err")" -eq 1 ] || fail "lcdsim said: $(cat "$work/err")"
    cat <&3 >"$work/dump" &
    reader=$!
    expect_frame "|frame 1500      |"$'\n'"$blank16"$'\n'"cursor 0,10 off display on"
    stop_simulator
    wait "$reader"
    # Every frame whole: its rows, then its cursor line.
    awk 'BEGIN { RS = "" } !/^\|[^\n]*\|\n\|[^\n]*\|\ncursor [^\n]*$/ { bad = 1; print "cut: " $0 } END { exit bad }' \
        "$work/dump" || fail "a frame was cut"
    ;;
needs_proc)
    # Without /proc the socket's directory cannot be reached: the line says that.
    # /proc is hidden under an empty folder in a mount namespace of this test's own
    # (a user namespace where it is not root); without one the test is skipped.
    # A sanitizer's leak check needs /proc too: off here, and its warnings aside.
    hide_proc() { ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 \
        "$@" sh -c 'mount -t tmpfs none /proc && exec "$0" "$@"' \
        "$lcdsim" --no-window --socket "$socket" 2>"$work/said"; }
    namespace=(unshare --mount --propagation private)
    [ "$(id -u)" -eq 0 ] || namespace=(unshare --user --map-root-user --mount)
    "${namespace[@]}" true 2>/dev/null || { echo "skipped: no mount namespace"; exit 77; }
    code=0
    hide_proc "${namespace[@]}" || code=$?
    grep -v '^==[0-9]*==' "$work/said" >"$work/err" || true
    [ "$code" -eq 1 ] || fail "exit code $code"
    [ "$(cat "$work/err")" = "lcdsim: $socket: cannot listen: /proc is not mounted, and the socket's directory is reached through it (mount it: mount -t proc proc /proc)" ] ||
        fail "said: $(cat "$work/err")"
    ;;
found_without_settings)
    # No MORVANE_* at all: the library finds lcdsim on its default socket, at
    # whichever address its backpack answers, and says so unless it is 0x38.
    clear_library_settings
    export XDG_RUNTIME_DIR=$work/run
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    socket=$XDG_RUNTIME_DIR/morvane-lcd.sock
    for address in 0x27 0x3f 0x20 0x38; do
        start --address "$address"
        "$drive" init print:Entrez 2>"$work/driver"
        expect_frame "|Entrez          |"$'\n'"$blank16"$'\n'"cursor 0,6 off display on"
        expected="morvane: $socket: nothing answers at 0x38; the display answers at $address (set MORVANE_ADDRESS=$address to choose it)"
        [ "$address" = 0x38 ] && expected=
        [ "$(cat "$work/driver")" = "$expected" ] || fail "at $address the library said: $(cat "$work/driver")"
        stop_simulator
    done
    # Two devices where a backpack could be: the line names both, neither is written to.
    start --address 0x27 --extra-device 0x20
    "$drive" init print:Entrez 2>"$work/driver"
    [ "$(cat "$work/driver")" = "morvane: $socket: nothing answers at 0x38; 0x20, 0x27 answer: set MORVANE_ADDRESS to one of them" ] ||
        fail "with two the library said: $(cat "$work/driver")"
    grep -q "nothing answers at" "$work/err" && fail "something was written to nobody"
    expect_frame "$blank16"$'\n'"$blank16"$'\n'"cursor 0,0 off display off"
    stop_simulator
    # Nobody there.
    start --address 0x50
    "$drive" init print:Entrez 2>"$work/driver"
    [ "$(cat "$work/driver")" = "morvane: $socket: nothing answers at 0x38, nor anywhere in 0x20-0x27 or 0x38-0x3f: check the module's wiring and power" ] ||
        fail "with none the library said: $(cat "$work/driver")"
    ;;
plate_found_without_settings)
    # The RGB plate at 0x20, with nothing set: found, driven, its backlight white.
    start --wiring mcp23017-plate
    "$drive" init print:Plate 2>"$work/driver"
    expect_frame "|Plate           |"$'\n'"$blank16"$'\n'"cursor 0,5 off display on"$'\n'"backlight white, held none"
    expected="morvane: $socket: nothing answers at 0x38; the display answers at 0x20 (an MCP23017 RGB plate; set MORVANE_ADDRESS=0x20 to choose it)
morvane: $socket: display at 0x20, wiring mcp23017-plate, backlight on low, reads back"
    [ "$(cat "$work/driver")" = "$expected" ] || fail "the library said: $(cat "$work/driver")"
    ;;
bare_mcp23017_left_alone)
    # A bare MCP23017 alone in the ranges: one line, said once over searches
    # 3 s apart, and every register as at power-on afterwards.
    start --address 0x50 --extra-device 0x20:mcp23017
    { sleep 3.2; echo; } | "$drive" init print:a pause print:b 2>"$work/driver"
    expected="morvane: $socket: an MCP23017 answers at 0x20, but no display reads back through it: it is left alone (set MORVANE_ADDRESS=0x20 and MORVANE_WIRING to drive it anyway)"
    [ "$(cat "$work/driver")" = "$expected" ] || fail "the library said: $(cat "$work/driver")"
    # Its 22 registers from IODIRA on: IODIRA and IODIRB 0xFF, the rest 0 (BANK=0).
    expect_output "00ffff$(printf '00%.0s' $(seq 20))" "$noise" "$socket" talk 41160000
    ;;
extra_devices)
    start --extra-device 0x50 --extra-device 0x27
    grep -q "the display at 0x38 (other devices at 0x27, 0x50) answers on" "$work/err" ||
        fail "the start line does not name the other devices"
    # A driver pointed at another device is acknowledged, and nothing shows.
    MORVANE_ADDRESS=0x27 "$drive" init print:elsewhere
    # Reads of another device give 0xFF; the display's give its pins as it powered
    # on: all high, but D7-D4, which the controller drives with the high nibble
    # of a blank (0x20), RS, RW and E being high.
    answers=$("$noise" "$socket" talk a10300 a0ff00 4f0100 710100 a20100)
    expected=$'00ffffff\n00\n00ff\n002f\n01'
    [ "$answers" = "$expected" ] || fail "answers:"$'\n'"$answers"
    expect_output 1 grep -c "nothing answers at 0x51" "$work/err"
    grep -q "nothing answers at 0x27" "$work/err" && fail "0x27 is there"
    expect_frame "$blank16"$'\n'"$blank16"$'\n'"cursor 0,0 off display off"
    for refused in "--extra-device 0x38:the display's own address" \
        "--extra-device 0x7f:a reserved address" "--extra-device 0x1ff:not a 7-bit address" \
        "--address 0x27 --extra-device 39:the display's own address"; do
        code=0
        # shellcheck disable=SC2086 # the options split into words
        "$lcdsim" --no-window --socket "$work/run/x" ${refused%%:*} 2>"$work/refused" || code=$?
        [ "$code" -eq 2 ] && grep -q "${refused#*:}" "$work/refused" ||
            fail "${refused%%:*}: exit code $code, said $(cat "$work/refused")"
    done
    # A kind, and the MCP23017's addresses.
    for refused in "--extra-device 0x21:foo|KIND is plain, mcp23017, pcf8575, ssd1306 or ssd1306-on" \
        "--extra-device 0x50:mcp23017|an MCP23017 answers only at 0x20-0x27" \
        "--extra-device 0x51:pcf8575|a PCF8575 answers only at 0x20-0x27" \
        "--wiring pcf8575-8bit --address 0x38|a PCF8575 answers only at 0x20-0x27" \
        "--wiring mcp23017-plate --address 0x38|an MCP23017 answers only at 0x20-0x27" \
        "--wiring mcp23008 --address 0x3b|an MCP23008 answers only at 0x20-0x27" \
        "--extra-device 0x21 --extra-device 0x21:mcp23017|two devices at one address"; do
        code=0
        # shellcheck disable=SC2086 # the options split into words
        "$lcdsim" --no-window --socket "$work/run/x" ${refused%%|*} 2>"$work/refused" || code=$?
        [ "$code" -eq 2 ] && grep -q "${refused#*|}" "$work/refused" ||
            fail "${refused%%|*}: exit code $code, said $(cat "$work/refused")"
    done
    stop_simulator
    # The plate takes the MCP23017's first address; a bare chip beside it.
    start --wiring mcp23017-plate --extra-device 0x21:mcp23017
    grep -q "the display at 0x20 (other devices at 0x21) answers on" "$work/err" ||
        fail "the plate's start line: $(cat "$work/err")"
    ;;
bus_speed_answers_in_order)
    for hz in 9999 1000 5000001 fast 1e5 ""; do
        code=0
        "$lcdsim" --no-window --socket "$work/run/x" --bus-speed "$hz" 2>"$work/refused" || code=$?
        [ "$code" -eq 2 ] && grep -q "not a clock from 10000 to 5000000 Hz" "$work/refused" ||
            fail "--bus-speed '$hz': exit code $code, said $(cat "$work/refused")"
    done
    start --bus-speed 100000 --extra-device 0x50
    # One client's transactions, each answered after the one before: a read gives
    # what the write before it left on the port.
    answers=$("$noise" "$socket" talk 70a5 710200 a0ff a10200 4e00 7000 710100)
    expected=$'00\n00a5a5\n00\n00ffff\n01\n00\n0000'
    [ "$answers" = "$expected" ] || fail "answers:"$'\n'"$answers"
    # A driver and another client share the wire; each gets its own answers.
    "$noise" "$socket" talk $(printf 'a10100 %.0s' $(seq 200)) >"$work/other" &
    other=$!
    "$drive" init print:paced pos:64 print:wire
    wait "$other" || fail "the other client got no answer"
    [ "$(sort -u "$work/other")" = 00ff ] || fail "the other client heard $(sort -u "$work/other")"
    [ "$(wc -l <"$work/other")" -eq 200 ] || fail "the other client got $(wc -l <"$work/other") answers"
    expect_frame "|paced           |"$'\n'"|wire            |"$'\n'"cursor 1,4 off display on"
    ;;
bus_speed_survives_garbage)
    start --bus-speed 5000000
    # Two clients flood the paced wire at once; each returns once all its packets
    # are answered.
    "$noise" "$socket" flood 2000 &
    other=$!
    "$noise" "$socket" flood 2000
    wait "$other"
    kill -0 "$simulator" || fail "lcdsim died"
    "$drive" init print:alive
    expect_frame "|alive           |"$'\n'"$blank16"$'\n'"cursor 0,5 off display on"
    ;;
pcf8575_found_again)
    # A PCF8574's one-byte presence check never runs on a PCF8575's two-byte
    # port: the second program, finding the port as the first left it, still
    # reads the display back.
    start --address 0x20 --wiring pcf8575-8bit
    for run in first second; do
        "$hello" 2>"$work/said" || fail "the $run run failed"
        grep -q "display at 0x20, wiring pcf8575-8bit, backlight on high, reads back" "$work/said" ||
            fail "the $run run said: $(cat "$work/said")"
    done
    ;;
exit_drain)
    # A C program ends right after its last print: the library sends its queue
    # at exit, here on a wire paced at 100 kHz.
    start --bus-speed 100000
    "$hello"
    expect_frame "|Hello,          |"$'\n'"|world           |"$'\n'"cursor 1,5 off display on"
    ;;
exit_drain_gives_up)
    # 64 KiB of text takes minutes at 10 kHz: the exit waits 5 s, then drops
    # the rest and says how much.
    start --bus-speed 10000
    text=$(head -c 65536 /dev/zero | tr '\0' x)
    began=$SECONDS
    "$drive" init "print:$text" 2>"$work/driver"
    took=$((SECONDS - began))
    [ "$took" -lt 15 ] || fail "the exit took $took s"
    grep -Eq "^morvane: $socket: 1 operation \([0-9]+ characters of text\) dropped at exit: the display had not taken it after 5 s$" \
        "$work/driver" || fail "the library said: $(cat "$work/driver")"
    ;;
size_16x1_layouts)
    # The common 16x1: the right half shows the second line, from 0x40.
    start --size 16x1
    "$drive" init print:abcdefghXXXX pos:64 print:ijklmnop pos:67
    expect_frame "|abcdefghijklmnop|"$'\n'"cursor 0,11 off display on"
    stop_simulator
    # The other kind: 16 characters of the first line.
    start --size 16x1-one-line
    "$drive" init print:abcdefghijklmnop pos:64 print:gone pos:15
    expect_frame "|abcdefghijklmnop|"$'\n'"cursor 0,15 off display on"
    ;;
wiring_*)
    # One row per case: lcdsim's board, the library's settings, what the glass
    # shows after init and print:Hello, and the line LCD_Init says (after the
    # device; empty for the common board found by reading back).
    custom=rs=P4,rw=P5,e=P6,d4=P0,d5=P1,d6=P2,d7=P3,bl=P7
    no_rw=rs=P0,rw=none,e=P2,d4=P4,d5=P5,d6=P6,d7=P7,bl=P3
    hello='|Hello           |'
    at='display at 0x38, wiring'
    at20='display at 0x20, wiring'  # an MCP23008 answers only at 0x20-0x27
    unchecked='cannot read back (RW not wired): what it shows is not checked (MORVANE_REFRESH=SECONDS writes it again that often)'
    unread='a backpack answers at 0x38 but no display reads back through it: check the display'"'"'s power and wiring (a board without RW wired cannot read back: set MORVANE_WIRING); driving it as wiring common, backlight on high'
    IFS='|' read -r sim_wiring sim_level env_wiring env_level glass line < <(
        case $case_name in
        wiring_common_detected) echo "common||||h|" ;;
        wiring_common_named) echo "common||common||h|$at common (MORVANE_WIRING), backlight on high, reads back" ;;
        wiring_rs_e_swapped_detected) echo "rs-e-swapped||||h|$at rs-e-swapped, backlight on high, reads back" ;;
        wiring_rs_e_swapped_named) echo "rs-e-swapped||rs-e-swapped||h|$at rs-e-swapped (MORVANE_WIRING), backlight on high, reads back" ;;
        wiring_data_low_detected) echo "data-low||||h|$at data-low, backlight on low, reads back" ;;
        wiring_data_low_named) echo "data-low||data-low||h|$at data-low (MORVANE_WIRING), backlight on low, reads back" ;;
        wiring_mcp23008_detected) echo "mcp23008||||h|$at20 mcp23008, backlight on high, $unchecked" ;;
        wiring_mcp23008_named) echo "mcp23008||mcp23008||h|$at20 mcp23008 (MORVANE_WIRING), backlight on high, $unchecked" ;;
        wiring_common_backlight_low) echo "common|low||low|h|$at common, backlight on low (MORVANE_BACKLIGHT), reads back" ;;
        wiring_data_low_backlight_high) echo "data-low|high|data-low|high|h|$at data-low (MORVANE_WIRING), backlight on high (MORVANE_BACKLIGHT), reads back" ;;
        wiring_map_named) echo "$custom||$custom||h|$at $custom (MORVANE_WIRING), backlight on high, reads back" ;;
        wiring_map_detected) echo "$custom||||g|$unread" ;;
        wiring_cannot_read_back) echo "$no_rw||||h|$unread" ;;
        wiring_wrong_named) echo "data-low||common||g|$at common (MORVANE_WIRING), backlight on high, but the read-back disagreed: wiring data-low reads back" ;;
        # A wiring of another kind of expander would drive its inputs: refused.
        wiring_wrong_expander) echo "mcp23008||common||g|the expander at 0x20 is an MCP23008, but MORVANE_WIRING=common wires a PCF8574: the display is not driven (the wirings that fit: mcp23008, or a map of its pins GP0-GP7)" ;;
        wiring_wrong_pcf_named_mcp) echo "common||mcp23008||g|the expander at 0x38 is a PCF8574, but MORVANE_WIRING=mcp23008 wires an MCP23008: the display is not driven (the wirings that fit: common, rs-e-swapped, data-low, or a map of its pins P0-P7)" ;;
        *) echo "unknown" ;;
        esac
    )
    [ "$sim_wiring" != unknown ] || { echo "unknown case $case_name"; exit 2; }
    start --wiring "$sim_wiring" ${sim_level:+--backlight-level "$sim_level"}
    grep -q "^lcdsim: $( [ "$sim_wiring" = mcp23008 ] && echo MCP23008 || echo PCF8574), wiring " "$work/err" ||
        fail "lcdsim did not say which board it simulates"
    sim_address=
    [ "$sim_wiring" != mcp23008 ] || sim_address=0x20
    env ${env_wiring:+MORVANE_WIRING=$env_wiring} ${env_level:+MORVANE_BACKLIGHT=$env_level} \
        ${sim_address:+MORVANE_ADDRESS=$sim_address} "$drive" init print:Hello 2>"$work/driver"
    said=$(cat "$work/driver")
    [ "$said" = "${line:+morvane: $socket: $line}" ] || fail "the library said: $said"
    if [ "$glass" = h ]; then
        first_row() { last_frame | head -1; }
        expect_output "$hello" first_row
    else
        # Bytes for another wiring: never the text, as on a real module. lcdsim
        # writes each frame before it answers, so the dump is complete here.
        [ "$(last_frame | head -1)" != "$hello" ] || fail "a mismatched wiring showed the text"
    fi
    ;;
*)
    echo "unknown case $case_name"
    exit 2
    ;;
esac
echo "ok: $case_name"

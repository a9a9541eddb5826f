#!/usr/bin/env bash
# morvane-probe against lcdsim: on lcdsim-run's virtual adapters (several kinds
# of module and of adapter), on lcdsim's socket and over TCP. What each line
# says, the JSON, the exit statuses, what reached the devices that are no
# display, and a running program's text left as it was. One case per run:
#   probe_e2e.sh CASE LCDSIM LCDSIM_RUN PROBE DRIVE_DISPLAY TESTLCD XWINDOW
# Each case label at a line's start is a test; tests/e2e/CMakeLists.txt reads them here.
set -euo pipefail
case_name=$1 lcdsim=$2 run=$3 probe=$4 drive=$5 testlcd=$6 xwindow=$7
# shellcheck source=tests/e2e/prologue.sh
source "$(dirname "$0")/prologue.sh"
mkdir -m 700 "$work/run" "$work/elsewhere"
socket=$work/run/lcd.sock
python=/usr/bin/python3

expect() {  # WHAT EXPECTED ACTUAL
    [ "$2" = "$3" ] || fail "$1:"$'\n'"expected:"$'\n'"$2"$'\n'"got:"$'\n'"$3"
}

# probe_on BUSES -- ARGS: the probe on lcdsim-run's adapters, where the
# library's socket is not found; its output in $work/out, its status in $status.
probe_on() {
    local buses=()
    while [ "$1" != -- ]; do buses+=(--bus "$1"); shift; done
    shift
    status=0
    XDG_RUNTIME_DIR=$work/elsewhere "$run" --socket "$socket" "${buses[@]}" "$probe" "$@" \
        >"$work/out" 2>"$work/probe.err" || status=$?
}

# The JSON's value at a Python expression over it, d.
json() { "$python" -c "import json, sys; d = json.load(open(sys.argv[1])); print($1)" "$work/out"; }

# What lcdsim said of writes to a graphic OLED (it says each one).
oled_writes() { grep '^lcdsim: written at .*graphic' "$work/err" || true; }

glass=$'The probe cannot see the glass: whether the text shows is for your eyes.'

case $case_name in
backpack_beside_oled)
    # The common backpack at 0x27 beside a graphic OLED, and a PC's SMBus host:
    # the OLED gets the port check's one byte once (a lone control byte to it),
    # the two lone control bytes each search, and nothing else.
    start --address 0x27 --extra-device 0x3c:ssd1306
    probe_on 1 2:smbus -- --all
    expect "status" 0 "$status"
    expect "the lines" "/dev/i2c-1 (lcdsim virtual bus)
  0x27  PCF8574 backpack, wired common (reads back)
        written: 13 transactions
  0x3c  graphic OLED (SSD1306 or SH1106), told by its status byte: no character display, left alone
        written: 42, 00, 80, 00, 80
/dev/i2c-2 (SMBus I801 adapter at f040): skipped: the computer's own (SMBus host or graphics link), never searched unless MORVANE_DEVICE names it
The library would use a PCF8574 at 0x27 on /dev/i2c-1 (lcdsim virtual bus): the one display that answers in 0x20-0x27, 0x38-0x3f.
$glass" "$(cat "$work/out")"
    expect "what lcdsim said of the OLED" "lcdsim: written at 0x3c, a graphic display (SSD1306): 42
lcdsim: written at 0x3c, a graphic display (SSD1306): 00
lcdsim: written at 0x3c, a graphic display (SSD1306): 80
lcdsim: written at 0x3c, a graphic display (SSD1306): 00
lcdsim: written at 0x3c, a graphic display (SSD1306): 80" "$(oled_writes)"
    ;;
json_document)
    # The same buses as one JSON document, with --all's devices outside the
    # ranges (the backlight-less plain device at 0x50 is read, never written).
    start --address 0x27 --extra-device 0x3c:ssd1306 --extra-device 0x50
    probe_on 1 2:smbus -- --json --all
    expect "status" 0 "$status"
    expect "adapters" "['/dev/i2c-1', '/dev/i2c-2'] [True, False]" \
        "$(json '[a["device"] for a in d["adapters"]], [a["searched"] for a in d["adapters"]]')"
    expect "devices" "[('0x27', 'display', 'PCF8574', 'common', True), ('0x3c', 'graphic OLED', None, None, None)]" \
        "$(json '[(x["address"], x["takenFor"], x["kind"], x["wiring"], x["readsBack"]) for x in d["adapters"][0]["devices"]]')"
    expect "written to the OLED" "['42', '00', '80', '00', '80']" "$(json 'd["adapters"][0]["devices"][1]["written"]')"
    expect "outside the ranges" "['0x50']" "$(json 'd["adapters"][0]["outside"]')"
    expect "the choice" "{'device': '/dev/i2c-1', 'address': '0x27', 'kind': 'PCF8574'} None" \
        "$(json 'd["chosen"], d["test"]')"
    expect "why the SMBus host is skipped" "True" "$(json '"computer" in d["adapters"][1]["skipped"]')"
    ;;
plate)
    # Adafruit's RGB plate: the MCP23017 told by its registers, the display
    # behind it by the busy-flag check, the wiring by reading back.
    start --address 0x20 --wiring mcp23017-plate
    probe_on 1 -- --json
    expect "status" 0 "$status"
    expect "the plate" "[('0x20', 'display', 'MCP23017', 'mcp23017-plate', True)]" \
        "$(json '[(x["address"], x["takenFor"], x["kind"], x["wiring"], x["readsBack"]) for x in d["adapters"][0]["devices"]]')"
    ;;
pcf8575_backpack_tested)
    # An 8-bit PCF8575 backpack: its RAM read back and the controller left on
    # its 8-bit interface (a 4-bit function set would put it out of step).
    start --address 0x20 --wiring pcf8575-8bit
    probe_on 1 -- --test
    expect "status" 0 "$status"
    grep -qxF "  0x20  PCF8575 backpack, wired pcf8575-8bit (reads back)" "$work/out" ||
        fail "the device line: $(cat "$work/out")"
    grep -qx "CGRAM: character 0x[0-9a-f]* reads back as written." "$work/out" ||
        fail "the RAM test: $(cat "$work/out")"
    ;;
grove_board)
    # A Grove LCD RGB Backlight: an AiP31068 at 0x3e, its PCA9633 at 0x62.
    start --controller aip31068 --address 0x3e --backlight-chip pca9633@0x62
    probe_on 1 -- --test
    expect "status" 0 "$status"
    expect "the device line" "  0x3e  an AiP31068 with a PCA9633 backlight at 0x62 display" \
        "$(grep '^  0x3e' "$work/out")"
    expect "the test" "Test: a controller with its own I2C interface is not read back here." \
        "$(grep '^Test' "$work/out")"
    ;;
io_board_beside_backpack)
    # An MCP23017 I/O board at 0x21 beside the backpack: two devices answer in
    # the ranges, so the library takes neither and says so; the I/O board's
    # registers are as they were after the plate check that found no display.
    start --address 0x27 --extra-device 0x21:mcp23017
    registers() {
        XDG_RUNTIME_DIR=$work/elsewhere "$run" --socket "$socket" --bus 1 "$python" -c \
            'import smbus; b = smbus.SMBus(1); print([b.read_byte_data(0x21, r) for r in range(0x16)])'
    }
    before=$(registers)
    probe_on 1 -- --json
    expect "the I/O board's registers" "$before" "$(registers)"
    expect "status" 1 "$status"
    expect "the devices" "[('0x21', 'no display behind', 'MCP23017'), ('0x27', 'display', 'PCF8574')]" \
        "$(json '[(x["address"], x["takenFor"], x["kind"]) for x in d["adapters"][0]["devices"]]')"
    expect "no choice" "None" "$(json 'd["chosen"]')"
    [ "$(json 'len(d["why"])')" -gt 0 ] || fail "no line says why: $(cat "$work/out")"
    ;;
stuck_bus)
    # A bus whose SDA is held low: dropped at its first failure, said once, no display.
    start --address 0x27
    probe_on 1:stuck -- 
    expect "status" 1 "$status"
    grep -q '^  dropped: /dev/i2c-1 (bcm2835 (i2c@7e804000)): ' "$work/out" ||
        fail "no line on the stuck bus: $(cat "$work/out")"
    grep -q '^No display: the library would find none.$' "$work/out" || fail "$(cat "$work/out")"
    ;;
rw_not_wired)
    # A backpack whose RW is tied to ground: nothing reads back, which --test
    # says is a fault, with the advice it points to.
    start --address 0x27 --wiring rs=P0,rw=none,e=P2,d4=P4,d5=P5,d6=P6,d7=P7,bl=P3
    probe_on 1 -- --test
    expect "status" 3 "$status"
    grep -q '^  0x27  PCF8574 backpack, but no wiring reads back' "$work/out" || fail "$(cat "$work/out")"
    grep -q '^Advice: RW is not wired' "$work/out" || fail "no advice: $(cat "$work/out")"
    grep -qx "$glass" "$work/out" || fail "$(cat "$work/out")"
    ;;
test_leaves_the_text)
    # --test on the virtual display's socket while another program shows a
    # text: the glass shows it before and after, and the program goes on.
    export MORVANE_DEVICE=$socket
    start --address 0x27
    mkfifo "$work/go"
    "$drive" init print:Hello pos:64 print:World pause pos:0 print:Again <"$work/go" >"$work/drive.out" 2>&1 &
    program=$!
    exec 3>"$work/go"
    expect_frame "|Hello           |
|World           |
cursor 1,5 off display on"
    status=0
    "$probe" --test >"$work/out" 2>&1 || status=$?
    expect "status" 0 "$status"
    grep -q '^CGRAM: character 0x00 put back as found.$' "$work/out" || fail "$(cat "$work/out")"
    expect "the glass after the test" "|Hello           |
|World           |" "$(last_frame | head -2)"
    echo >&3
    exec 3>&-
    wait "$program" || fail "drive_display ended with $?: $(cat "$work/drive.out")"
    program=
    expect_frame "|Again           |
|World           |
cursor 0,5 off display on"
    ;;
testlcd_keeps_its_text)
    # testlcd itself, its text sent: --test under the display's lock leaves the
    # glass as it was, and testlcd's next Envoi still lands where it should.
    export MORVANE_DEVICE=$socket
    start --address 0x27
    start_x_session
    "$testlcd" >"$work/testlcd.out" 2>&1 &
    program=$!
    window=$("$xwindow" wait-map "Test LCD" 10000) || fail "no window: $(cat "$work/testlcd.out")"
    xdotool windowfocus --sync "$window"
    sleep 0.3
    xdotool key alt+e
    expect_frame "|Entrez le texte |
$blank16
cursor 0,15 off display on"
    status=0
    "$probe" --test >"$work/out" 2>&1 || status=$?
    expect "status" 0 "$status"
    grep -q '^CGRAM: character 0x00 put back as found.$' "$work/out" || fail "$(cat "$work/out")"
    expect "the glass after the test" "|Entrez le texte |
$blank16" "$(last_frame | head -2)"
    xdotool key alt+h alt+e
    expect_frame "|Entrez le texte |
$blank16
cursor 0,15 off display on"
    "$xwindow" close "$window"
    wait "$program" || fail "testlcd ended with $?: $(cat "$work/testlcd.out")"
    program=
    ;;
over_tcp)
    # lcdsim over TCP, named by MORVANE_DEVICE, as on Windows.
    port=$("$python" -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    start --address 0x27 --listen "tcp:$port"
    status=0
    MORVANE_DEVICE=tcp:127.0.0.1:$port "$probe" --json >"$work/out" 2>&1 || status=$?
    expect "status" 0 "$status"
    expect "the choice" "{'device': 'tcp:127.0.0.1:$port', 'address': '0x27', 'kind': 'PCF8574'}" \
        "$(json 'd["chosen"]')"
    ;;
bad_arguments)
    status=0
    "$probe" --frobnicate >"$work/out" 2>&1 || status=$?
    expect "status" 2 "$status"
    expect "what it says" "morvane-probe: unknown argument --frobnicate
usage: morvane-probe [--all] [--json] [--test]" "$(cat "$work/out")"
    ;;
*)
    echo "unknown case $case_name"
    exit 2
    ;;
esac
echo "ok: $case_name"

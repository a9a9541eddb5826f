#!/usr/bin/env bash
# lcdsim-run, as a person uses it: i2c-tools, Python's smbus and testlcd itself
# on a virtual /dev/i2c-N, with lcdsim --no-window --dump behind it on a private
# socket. One case per run:
#   lcdsim_run_e2e.sh CASE LCDSIM LCDSIM_RUN TESTLCD XWINDOW
set -euo pipefail
case_name=$1 lcdsim=$2 run=$3 testlcd=$4 xwindow=$5
# shellcheck source=tests/e2e/prologue.sh
source "$(dirname "$0")/prologue.sh"
calls=$e2e_dir/i2c_calls.py
# Debian's python3-smbus is built for Debian's own python3.
python=/usr/bin/python3
mkdir -m 700 "$work/run"
socket=$work/run/lcd.sock

on_bus() { "$run" --socket "$socket" "$@"; }

expect() {  # WHAT EXPECTED ACTUAL
    [ "$2" = "$3" ] || fail "$1:"$'\n'"expected:"$'\n'"$2"$'\n'"got:"$'\n'"$3"
}

# The README's Nth Python example.
readme_python() {
    awk -v n="$1" '/^```python$/ { inside = ++block == n; next } /^```$/ { inside = 0 } inside' \
        "$e2e_dir/../../README.md"
}

# What lcdsim said of writes that reached nobody, after its start lines.
unanswered() { grep '^lcdsim: nothing answers at' "$work/err" | sed 's/^lcdsim: nothing answers at //' || true; }

# The addresses in an i2cdetect grid that something answered.
grid_addresses() { awk '/^[0-7]0:/ { for (i = 2; i <= NF; ++i) if ($i != "--") print $i }'; }

# testlcd through lcdsim-run: Alt+E sends its text; the glass shows it. Its
# XDG_RUNTIME_DIR leads elsewhere, so that lcdsim's socket is not what it finds.
# With arguments: what the library says, the dump's plate line, then lcdsim's options.
testlcd_sends_text() {
    local said=${1-} plate_line=${2-}
    shift 2 || true
    start "$@"
    start_x_session
    mkdir -m 700 "$work/elsewhere"
    XDG_RUNTIME_DIR=$work/elsewhere on_bus "$testlcd" >"$work/testlcd.out" 2>&1 &
    local program=$!
    local window
    window=$("$xwindow" wait-map "Test LCD" 10000) || fail "no window: $(cat "$work/testlcd.out")"
    xdotool windowfocus --sync "$window"
    sleep 0.3
    xdotool key alt+e
    glass_shows_the_text() { last_frame | grep -q '^|Entrez le texte |$'; }
    wait_until 10 glass_shows_the_text || true
    "$xwindow" close "$window"
    wait "$program" || fail "testlcd ended with $?: $(cat "$work/testlcd.out")"
    expect "the glass" $'|Entrez le texte |\n|                |\ncursor 0,15 off display on'"$plate_line" \
        "$(last_frame)"
    expect "what the library said" "$said" "$(grep '^morvane:' "$work/testlcd.out" || true)"
}

# One row per kind of adapter: the calls of i2c_calls.py on its /dev/i2c-1,
# each "CALL RESULT", and the addresses lcdsim names as reached (one a line).
kind_row() {
    case $1 in
    kind_plain) row=("write:51:8192 ENXIO" "write:52:0 ENXIO" "rdwr:38:12:2 ok 1212") reached=$'0x51\n0x52' ;;
    kind_cp2112) row=("write:51:62 EINVAL" "write:52:61 ENXIO") reached=0x52 ;;
    kind_cp2615) row=("write:51:55 EOPNOTSUPP" "write:52:54 ENXIO") reached=0x52 ;;
    kind_ch341) row=("write:51:27 EIO" "write:52:26 ENXIO") reached=0x52 ;;
    kind_smbus) row=("write:51:1 EOPNOTSUPP" "read:38:1 EOPNOTSUPP" "rdwr:38:12:1 EOPNOTSUPP"
        "sendbyte:52:08 ENXIO") reached=0x52 ;;
    kind_no_zero_length) row=("quick:51 EOPNOTSUPP" "write:51:0 EOPNOTSUPP" "write:52:1 ENXIO") reached=0x52 ;;
    kind_stuck) row=("write:51:1 ETIMEDOUT" "read:38:1 ETIMEDOUT") reached= ;;
    *) return 1 ;;
    esac
}

case $case_name in
i2cdetect_shows_the_devices)
    # The display and the other device, and only those, in both of i2cdetect's
    # ways of looking: reads (-r) and quick writes.
    start --address 0x27 --extra-device 0x50
    expect "i2cdetect -r" $'27\n50' "$(on_bus i2cdetect -y -r 1 | grid_addresses)"
    expect "i2cdetect" $'27\n50' "$(on_bus i2cdetect -y 1 | grid_addresses)"
    expect "i2cdetect -l" $'i2c-1\ti2c       \tlcdsim virtual bus              \tI2C adapter' \
        "$(on_bus i2cdetect -l)"
    ;;
i2cset_and_i2cget)
    # A PCF8574's pins read back what was written, where nothing drives them.
    start --address 0x27 --extra-device 0x50
    on_bus i2cset -y 1 0x27 0x5a || fail "i2cset"
    expect "i2cget" 0x5a "$(on_bus i2cget -y 1 0x27)"
    # With a command: a write of it, then the read.
    expect "i2cget with a command" 0x12 "$(on_bus i2cget -y 1 0x27 0x12 b)"
    expect "another device" 0xff "$(on_bus i2cget -y 1 0x50)"
    on_bus i2cget -y 1 0x51 >"$work/out" 2>&1 && fail "nobody at 0x51 answered"
    expect "nobody at 0x51" "Error: Read failed" "$(cat "$work/out")"
    ;;
python_smbus_text_and_read)
    # The README's example, then the controller read through the port: RW, E and
    # the backlight high, D4-D7 high, read back as its busy flag and address
    # counter's high bits (13 characters in: 0), the rest as written.
    start --address 0x27
    readme_python 1 >"$work/hello.py"
    on_bus "$python" "$work/hello.py" || fail "the README's example"
    expect "the glass" $'|Hello, lcdsim   |\n|                |\ncursor 0,13 off display on' \
        "$(last_frame)"
    expect "a read" 0xe "$(on_bus "$python" -c 'from smbus import SMBus
bus = SMBus(1)
bus.write_byte(0x27, 0xFE)
print(hex(bus.read_byte(0x27)))
bus.write_byte(0x27, 0xFA)')"
    ;;
python_smbus_plate_button)
    # The README's plate example with Up held in lcdsim's window: it reads low
    # through lcdsim-run, and the dump's plate line says it is held.
    start_x_session
    start_with_window --wiring mcp23017-plate
    window=$(timeout 10 xdotool search --sync --onlyvisible --name '^lcdsim 16x2$' | head -1) ||
        fail "no lcdsim window"
    readme_python 2 >"$work/buttons.py"
    expect "nothing held" "" "$(on_bus "$python" "$work/buttons.py")"
    xdotool windowfocus --sync "$window"
    xdotool keydown Up
    up_held() { last_frame | grep -q '^backlight off, held Up$'; }
    wait_until 5 up_held || fail "Up not held"
    expect "Up held" Up "$(on_bus "$python" "$work/buttons.py")"
    xdotool keyup Up
    up_let_go() { last_frame | grep -q '^backlight off, held none$'; }
    wait_until 5 up_let_go || fail "Up still held"
    ;;
grove_board_with_i2c_tools)
    # A program written for a Grove LCD RGB Backlight, as i2c-tools: the AiP31068
    # takes control bytes and drives nothing for a read, the PCA9633 answers its
    # own address and its All-Call, and the glass shows the text, lit white.
    start --controller aip31068 --backlight-chip pca9633@0x62
    expect "i2cdetect" $'3e\n62\n70' "$(on_bus i2cdetect -y 1 | grid_addresses)"
    expect "i2cdetect -r" $'3e\n62\n70' "$(on_bus i2cdetect -y -r 1 | grid_addresses)"
    for command in 0x38 0x0c 0x01 0x06; do
        on_bus i2cset -y 1 0x3e 0x00 "$command" || fail "i2cset $command"
    done
    on_bus i2cset -y 1 0x3e 0x40 0x4f && on_bus i2cset -y 1 0x3e 0x40 0x4b || fail "the text"
    on_bus i2cset -y 1 0x62 0x00 0x01 || fail "MODE1"
    for pwm in 0x02 0x03 0x04; do on_bus i2cset -y 1 0x62 "$pwm" 0xff || fail "PWM $pwm"; done
    on_bus i2cset -y 1 0x62 0x08 0x2a || fail "LEDOUT"
    expect "the glass" \
        $'|OK              |\n|                |\ncursor 0,2 off display on\nbacklight #ffffff' \
        "$(last_frame)"
    expect "MODE1 read back" 0x81 "$(on_bus i2cget -y 1 0x62 0x80 b)"
    expect "a read of the AiP31068" 0xff "$(on_bus i2cget -y 1 0x3e)"
    expect "what was said of 0x70" "lcdsim: written at 0x70, the PCA9633's All-Call address: nothing" \
        "$(grep '^lcdsim: written at' "$work/err")"
    ;;
testlcd_named_device)
    export MORVANE_DEVICE=/dev/i2c-1
    testlcd_sends_text
    ;;
testlcd_on_the_plate)
    # No setting: the library finds the RGB plate at 0x20 and lights it white.
    testlcd_sends_text "morvane: /dev/i2c-1 (lcdsim virtual bus): nothing answers at 0x38; the display answers at 0x20 (an MCP23017 RGB plate; set MORVANE_ADDRESS=0x20 to choose it)
morvane: /dev/i2c-1 (lcdsim virtual bus): display at 0x20, wiring mcp23017-plate, backlight on low, reads back" \
        $'\nbacklight white, held none' --wiring mcp23017-plate
    ;;
testlcd_finds_bus_1)
    # No setting at all: the library looks at the adapters and finds bus 1.
    testlcd_sends_text
    ;;
kind_*)
    # The kind's refusals come before anything reaches lcdsim: the writes it
    # refuses go to 0x51, which lcdsim would name had one reached it; those it
    # takes go to 0x52 and are named.
    kind_row "$case_name" || { echo "unknown case $case_name"; exit 2; }
    kind=${case_name#kind_}
    kind=${kind//_/-}
    start
    calls_made=() expected=()
    for entry in "${row[@]}"; do
        calls_made+=("${entry%% *}")
        expected+=("${entry#* }")
    done
    started=$(date +%s%N)
    got=$(on_bus --bus "1:$kind" "$python" "$calls" /dev/i2c-1 "${calls_made[@]}")
    took_ms=$((($(date +%s%N) - started) / 1000000))
    expect "$kind's answers" "$(printf '%s\n' "${expected[@]}")" "$got"
    expect "what reached lcdsim" "$reached" "$(unanswered)"
    if [ "$kind" = stuck ]; then
        [ "$took_ms" -ge 1900 ] || fail "two stuck transfers took $took_ms ms, not 1 s each"
    fi
    ;;
two_buses)
    start
    expect "the adapters" \
        $'i2c-1\ti2c       \tlcdsim virtual bus              \tI2C adapter\ni2c-3\ti2c       \tCP2112 SMBus Bridge on hidraw0  \tI2C adapter' \
        "$(on_bus --bus 1 --bus 3:cp2112 i2cdetect -l)"
    expect "both reach lcdsim" $'38\n38' "$(on_bus --bus 1 --bus 3:cp2112 sh -c \
        'i2cdetect -y -r 1; i2cdetect -y -r 3' | grid_addresses)"
    expect "each its own kind" $'EINVAL\nENXIO' "$(on_bus --bus 1 --bus 3:cp2112 sh -c \
        "$python $calls /dev/i2c-3 write:51:62; $python $calls /dev/i2c-1 write:52:62")"
    expect "what reached lcdsim" 0x52 "$(unanswered)"
    ;;
no_lcdsim_answering)
    code=0
    "$run" --socket "$socket" touch "$work/ran" 2>"$work/out" || code=$?
    expect "exit code" 1 "$code"
    expect "the line" "lcdsim-run: no virtual display answers on $socket: start lcdsim first" \
        "$(cat "$work/out")"
    [ ! -e "$work/ran" ] || fail "the command ran"
    ;;
exit_status_and_signals)
    start
    code=0
    on_bus sh -c 'exit 7' || code=$?
    expect "the command's exit code" 7 "$code"
    code=0
    on_bus no-such-command-here 2>"$work/out" || code=$?
    expect "no such command" 127 "$code"
    expect "its line" "lcdsim-run: no-such-command-here: No such file or directory" \
        "$(cat "$work/out")"
    # A signal sent to lcdsim-run reaches the command, and lcdsim-run ends as it
    # does. (SIGTERM: a script's background jobs ignore SIGINT.)
    "$run" --socket "$socket" sleep 30 &
    runner=$!
    sleep 0.5
    kill -TERM "$runner"
    code=0
    wait "$runner" || code=$?
    expect "ended by SIGTERM" 143 "$code"
    ;;
bad_pointers)
    # Pointers that can be no memory of the program's, as i2c-dev answers them:
    # EFAULT, and the program goes on.
    start --address 0x27
    expect "the calls" $'EFAULT\nEFAULT\nEFAULT\nok' \
        "$(on_bus "$python" "$calls" /dev/i2c-1 badfuncs badmsgs badbuf:27 write:27:1)"
    ;;
bad_buffers_of_read_and_write)
    # read() and write() with buffers that are no memory of the program's, as
    # i2c-dev answers them: EFAULT, one line each, and the program goes on.
    start --address 0x27
    expect "the calls" $'EFAULT\nEFAULT\nEFAULT\nok' \
        "$(on_bus "$python" "$calls" /dev/i2c-1 badread:27 badwrite:27 badread:27 write:27:1 \
            2>"$work/said")"
    expect "what was said" "lcdsim-run: /dev/i2c-1: read() into memory that is not the program's: Bad address
lcdsim-run: /dev/i2c-1: write() from memory that is not the program's: Bad address" "$(cat "$work/said")"
    ;;
log_over_an_adapters_descriptor)
    # A log file takes the adapter's descriptor's number, through dup2() or
    # after close_range(): its bytes go to the file, none to the bus (the slave
    # set, 0x51, is nobody, whom lcdsim would name).
    start --address 0x27
    for way in dup2 dup3 close_range; do
        : >"$work/log"
        on_bus "$python" -c 'import fcntl, os, sys
way, log = sys.argv[1], sys.argv[2]
fd = os.open("/dev/i2c-1", os.O_RDWR)
fcntl.ioctl(fd, 0x0703, 0x51)
if way == "close_range":
    os.closerange(fd, fd + 1)
    taken = os.open(log, os.O_WRONLY | os.O_APPEND)
    assert taken == fd, (taken, fd)
else:
    other = os.open(log, os.O_WRONLY | os.O_APPEND)
    os.dup2(other, fd, inheritable=(way == "dup2"))
os.write(fd, b"logged\n")
os.close(fd)
fd = os.open("/dev/i2c-1", os.O_RDWR)
fcntl.ioctl(fd, 0x0703, 0x27)
os.write(fd, b"\x00")' "$way" "$work/log" || fail "$way: the program ended with $?"
        expect "$way: the log" "logged" "$(cat "$work/log")"
    done
    expect "what reached lcdsim" "" "$(unanswered)"
    ;;
sixty_descriptors)
    # umockdev serves 50 open devices to a program: the 51st open is refused
    # (EMFILE), said in one line, and the program goes on with the others.
    start --address 0x27
    seen=$(on_bus "$python" -c 'import os
fds = []
try:
    while len(fds) < 60:
        fds.append(os.open("/dev/i2c-1", os.O_RDWR))
except OSError as error:
    print(len(fds), os.strerror(error.errno))
os.close(fds.pop())
fds.append(os.open("/dev/i2c-1", os.O_RDWR))
print("again", len(fds))' 2>"$work/said") || fail "the program ended with $?"
    expect "what it saw" $'50 Too many open files\nagain 50' "$seen"
    expect "what was said" "lcdsim-run: /dev/i2c-1: umockdev serves at most 50 open adapters to a program: Too many open files" "$(cat "$work/said")"
    ;;
forked_program_on_one_descriptor)
    # A parent and its child on the descriptor the child inherited, each with
    # the slave the parent set: both are served, and lcdsim sees both's writes.
    start --address 0x27
    seen=$(on_bus "$python" -c 'import fcntl, os
fd = os.open("/dev/i2c-1", os.O_RDWR)
fcntl.ioctl(fd, 0x0703, 0x27)
child = os.fork()
for _ in range(100):
    os.write(fd, bytes([0x08]))
    os.read(fd, 1)
if child == 0:
    os._exit(0)
_, status = os.waitpid(child, 0)
print("child", status)' 2>&1) || fail "the program ended with $?"
    expect "what it saw" "child 0" "$seen"
    ;;
fork_while_another_thread_opens)
    # A thread opens and closes adapters while another forks: each child's
    # first call on the inherited descriptor is served, none waits for good.
    start --address 0x27
    seen=$(on_bus "$python" -c 'import fcntl, os, threading, time
fd = os.open("/dev/i2c-1", os.O_RDWR)
fcntl.ioctl(fd, 0x0703, 0x27)
stop = False
def reopen():
    while not stop:
        os.close(os.open("/dev/i2c-1", os.O_RDWR))
thread = threading.Thread(target=reopen)
thread.start()
stuck = None
for run in range(30):
    child = os.fork()
    if child == 0:
        os.read(fd, 1)
        os._exit(0)
    for _ in range(500):
        if os.waitpid(child, os.WNOHANG)[0]:
            break
        time.sleep(0.01)
    else:
        os.kill(child, 9)
        os.waitpid(child, 0)
        stuck = run
        break
stop = True
thread.join()
print("stuck at", stuck)' 2>&1) || fail "the program ended with $?"
    expect "what it saw" "stuck at None" "$seen"
    ;;
other_adapters_hidden)
    # The machine's own adapters, made in a private mount namespace as files that
    # say "real": the command reaches none of them, and sees only the virtual bus 1.
    if [ "$(id -u)" -ne 0 ] || ! unshare -m true 2>/dev/null; then
        echo "skipped: needs root and mount namespaces"
        exit 77
    fi
    start
    mkdir "$work/upper" "$work/scratch"
    seen=$(unshare -m sh -c '
        mount -t overlay overlay -o "lowerdir=/dev,upperdir=$1,workdir=$2" /dev
        mkdir /dev/i2c
        for node in /dev/i2c-0 /dev/i2c-1 /dev/i2c/0; do echo real >$node; done
        shift 2
        "$@" sh -c "ls /sys/class/i2c-dev; cat /dev/i2c-0 /dev/i2c/0 2>/dev/null || echo hidden
            test -c /dev/i2c-1 && echo i2c-1 ours"
    ' hide "$work/upper" "$work/scratch" "$run" --socket "$socket" --bus 1)
    expect "what the command sees" $'i2c-1\nhidden\ni2c-1 ours' "$seen"
    ;;
*)
    echo "unknown case $case_name"
    exit 2
    ;;
esac
echo "ok: $case_name"

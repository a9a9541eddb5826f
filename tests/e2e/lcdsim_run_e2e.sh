#!/usr/bin/env bash
# lcdsim-run, as a person uses it: i2c-tools, Python's smbus and testlcd itself
# on a virtual /dev/i2c-N, with lcdsim --no-window --dump behind it on a private
# socket. One case per run:
#   lcdsim_run_e2e.sh CASE LCDSIM LCDSIM_RUN TESTLCD XWINDOW
set -euo pipefail
here=$(dirname "$0")
source "$here/../../scripts/wait.sh"
case_name=$1 lcdsim=$2 run=$3 testlcd=$4 xwindow=$5
calls=$here/i2c_calls.py
# Debian's python3-smbus is built for Debian's own python3.
python=/usr/bin/python3
work=$(mktemp -d)
simulator= xvfb= x_work=
cleanup() {
    for pid in $simulator $xvfb; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work" $x_work
}
trap cleanup EXIT
mkdir -m 700 "$work/run"
socket=$work/run/lcd.sock
unset MORVANE_DEVICE MORVANE_ADDRESS

fail() {
    echo "FAIL: $*"
    echo "--- lcdsim's dump:"; cat "$work/dump" 2>/dev/null || true
    echo "--- lcdsim's stderr:"; cat "$work/err" 2>/dev/null || true
    exit 1
}

start() {  # lcdsim --dump with extra options; waits until it answers
    : >"$work/err"  # emptied here, not by lcdsim's redirection: the last one's line is gone
    "$lcdsim" --dump --no-window --socket "$socket" "$@" >"$work/dump" 2>"$work/err" &
    simulator=$!
    wait_for_lcdsim "$simulator" "$work/err" || fail "lcdsim did not start"
}

on_bus() { "$run" --socket "$socket" "$@"; }

last_frame() {  # the glass's last frame, its rows and cursor line
    awk 'BEGIN { RS = ""; ORS = "" } { frame = $0 } END { print frame }' "$work/dump"
}

expect() {  # WHAT EXPECTED ACTUAL
    [ "$2" = "$3" ] || fail "$1:"$'\n'"expected:"$'\n'"$2"$'\n'"got:"$'\n'"$3"
}

# What lcdsim said of writes that reached nobody, after its start lines.
unanswered() { grep '^lcdsim: nothing answers at' "$work/err" | sed 's/^lcdsim: nothing answers at //' || true; }

# The addresses in an i2cdetect grid that something answered.
grid_addresses() { awk '/^[0-7]0:/ { for (i = 2; i <= NF; ++i) if ($i != "--") print $i }'; }

# testlcd through lcdsim-run: Alt+E sends its text; the glass shows it. Its
# XDG_RUNTIME_DIR leads elsewhere, so that lcdsim's socket is not what it finds.
testlcd_sends_text() {
    start
    local own_work=$work
    source "$here/x_session.sh"  # a private Xvfb, in a scratch folder of its own
    trap cleanup EXIT
    x_work=$work work=$own_work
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
    expect "the glass" $'|Entrez le texte |\n|                |\ncursor 0,15 off display on' \
        "$(last_frame)"
    expect "what the library said" "" "$(grep '^morvane:' "$work/testlcd.out" || true)"
}

# The calls of i2c_calls.py on /dev/i2c-1 of KIND, one a line, and what each gives.
kind_calls() {
    case $1 in
    plain) printf '%s\n' "write:51:8192 ENXIO" "write:52:0 ENXIO" "rdwr:38:12:2 ok 1212" ;;
    cp2112) printf '%s\n' "write:51:62 EINVAL" "write:52:61 ENXIO" ;;
    cp2615) printf '%s\n' "write:51:55 EOPNOTSUPP" "write:52:54 ENXIO" ;;
    ch341) printf '%s\n' "write:51:27 EIO" "write:52:26 ENXIO" ;;
    smbus) printf '%s\n' "write:51:1 EOPNOTSUPP" "read:38:1 EOPNOTSUPP" \
        "rdwr:38:12:1 EOPNOTSUPP" "sendbyte:52:08 ENXIO" ;;
    no-zero-length) printf '%s\n' "quick:51 EOPNOTSUPP" "write:51:0 EOPNOTSUPP" "write:52:1 ENXIO" ;;
    stuck) printf '%s\n' "write:51:1 ETIMEDOUT" "read:38:1 ETIMEDOUT" ;;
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
    sed -n '/^```python$/,/^```$/p' "$here/../../README.md" | sed '1d;$d' >"$work/hello.py"
    on_bus "$python" "$work/hello.py" || fail "the README's example"
    expect "the glass" $'|Hello, lcdsim   |\n|                |\ncursor 0,13 off display on' \
        "$(last_frame)"
    expect "a read" 0xe "$(on_bus "$python" -c 'from smbus import SMBus
bus = SMBus(1)
bus.write_byte(0x27, 0xFE)
print(hex(bus.read_byte(0x27)))
bus.write_byte(0x27, 0xFA)')"
    ;;
testlcd_named_device)
    export MORVANE_DEVICE=/dev/i2c-1
    testlcd_sends_text
    ;;
testlcd_finds_bus_1)
    # No setting at all: the library looks at the adapters and finds bus 1.
    testlcd_sends_text
    ;;
kind_*)
    # The kind's refusals come before anything reaches lcdsim: the writes it
    # refuses go to 0x51, which lcdsim would name had one reached it; those it
    # takes go to 0x52 and are named.
    kind=${case_name#kind_}
    kind=${kind//_/-}
    start
    calls_made=() expected=()
    while read -r call result; do
        calls_made+=("$call")
        expected+=("$result")
    done < <(kind_calls "$kind")
    started=$(date +%s%N)
    got=$(on_bus --bus "1:$kind" "$python" "$calls" /dev/i2c-1 "${calls_made[@]}")
    took_ms=$((($(date +%s%N) - started) / 1000000))
    expect "$kind's answers" "$(printf '%s\n' "${expected[@]}")" "$got"
    case $kind in
    plain) expect "what reached lcdsim" $'0x51\n0x52' "$(unanswered)" ;;
    stuck)
        expect "what reached lcdsim" "" "$(unanswered)"
        [ "$took_ms" -ge 1900 ] || fail "two stuck transfers took $took_ms ms, not 1 s each"
        ;;
    *) expect "what reached lcdsim" 0x52 "$(unanswered)" ;;
    esac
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

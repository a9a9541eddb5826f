#!/usr/bin/env bash
# The library against what could make it write where it must not, or say what
# is not so: a sensor where the display was asked for, the general-call address,
# a long print on the slowest bus, a machine without /proc; and against the
# ways a program splits and ends: fork() and daemon() on one CPU, main leaving
# through pthread_exit, calls from exit handlers and global destructors; and
# against the virtual display ended and started again under it. lcdsim
# on the default socket of a private XDG_RUNTIME_DIR. One case per run:
#   library_faults_e2e.sh CASE LCDSIM DRIVE
set -euo pipefail
case_name=$1 lcdsim=$2 drive=$3
# shellcheck source=tests/e2e/prologue.sh
source "$(dirname "$0")/prologue.sh"
chmod 700 "$work"
export XDG_RUNTIME_DIR=$work
shown_on_failure+=("the library said=$work/said")

# lcdsim on its default socket, where the library looks.
default_socket=$work/morvane-lcd.sock

case $case_name in
sensor_where_the_display_was_asked_for)
    # Something answers at 0x38 that is no backpack: it is left alone, and the
    # display at 0x27 shows the text.
    start --address 0x27 --extra-device 0x38
    "$drive" init print:Hello 2>"$work/said"
    [ "$(last_frame | head -1)" = "|Hello           |" ] || fail "the glass"
    [ "$(cat "$work/said")" = "morvane: $default_socket: the device at 0x38 is neither a PCF8574, an MCP23008, an MCP23017 nor a PCF8575: it is left alone
morvane: $default_socket: no backpack answers at 0x38; the display answers at 0x27 (set MORVANE_ADDRESS=0x27 to choose it)" ] ||
        fail "what was said"
    ;;
general_call_never_written)
    # LCD_Init(0) would select 0x00, which every device hears: nothing is sent.
    start --address 0x38
    "$drive" init:0 print:x 2>"$work/said"
    grep -q "^morvane: LCD_Init(0): 0x00 is a reserved address" "$work/said" || fail "not said"
    ! grep -q "0x00" "$work/err" || fail "lcdsim saw a transaction to 0x00"
    [ "$(grep -c '^|' "$work/dump" || true)" -le 2 ] || fail "the glass changed"
    ;;
long_print_at_ten_kilohertz)
    # 2000 characters, 8001 port bytes, 7.2 s on a 10 kHz wire, in pieces of
    # 512 bytes: each within the library's limit for such a transaction, so no
    # false "no answer". The program stays until the last character has
    # arrived (the exit would wait 5 s only); the one at 1920 is the y.
    start --bus-speed 10000
    text=$(printf 'x%.0s' $(seq 1920))y$(printf 'x%.0s' $(seq 79))
    mkfifo "$work/go"
    "$drive" init "print:$text" pause <"$work/go" 2>"$work/said" &
    driver=$!
    exec 3>"$work/go"
    for _ in $(seq 200); do
        [ "$(last_frame)" = $'|yxxxxxxxxxxxxxxx|\n|xxxxxxxxxxxxxxxx|\ncursor 0,0 off display on' ] && break
        sleep 0.1
    done
    echo go >&3
    exec 3>&-
    wait "$driver" || fail "the driver failed"
    [ ! -s "$work/said" ] || fail "a line was said"
    [ "$(last_frame | head -2)" = $'|yxxxxxxxxxxxxxxx|\n|xxxxxxxxxxxxxxxx|' ] || fail "the glass"
    ;;
virtual_display_closed_and_back)
    # lcdsim ended under a running program: the library says that the display
    # went away, on its socket, and nothing of I2C adapters or of a start-up;
    # once lcdsim answers there again, by itself within a few seconds, one line
    # says so, and the glass shows what was asked for meanwhile.
    start
    mkfifo "$work/go"
    "$drive" init print:one pause "print: two" pause <"$work/go" 2>"$work/said" &
    driver=$!
    exec 3>"$work/go"
    first_row() { last_frame | head -1; }
    expect_output "|one             |" first_row
    stop_simulator
    echo >&3
    gone="morvane: $default_socket: the display at 0x38 went away: it is looked for again every 3 s, and shown what it should once it answers"
    expect_output "$gone" head -1 "$work/said"
    start
    back="morvane: $default_socket: the display at 0x38 answers again"
    expect_output "$back" tail -1 "$work/said"
    expect_output "|one two         |" first_row
    echo >&3
    exec 3>&-
    wait "$driver" || fail "the driver failed"
    ! grep -E "no display found|i2c|start lcdsim" "$work/said" || fail "said as a start-up's failure"
    [ "$(wc -l <"$work/said")" -le 3 ] || fail "said more than the road's lines"
    ;;
without_proc)
    # The default socket is reached through /proc/thread-self/fd: without /proc the
    # library says so, instead of that no display answers.
    if [ "$(id -u)" -ne 0 ] || ! unshare -m true 2>/dev/null; then
        echo "skipped: needs root and mount namespaces"
        exit 77
    fi
    start
    # Without /proc the loader cannot resolve the program's $ORIGIN run path.
    lib=$(cd "$(dirname "$drive")/../lib" && pwd)
    LD_LIBRARY_PATH=$lib unshare -m sh -c 'mount -t tmpfs none /proc && exec "$0" init' \
        "$drive" 2>"$work/said" || true
    grep -q "^morvane: $default_socket: cannot connect for the display at 0x38: /proc is not mounted" \
        "$work/said" || fail "not said"
    ;;
child_of_a_fork_on_one_cpu)
    # LCD_Init still queued at the fork: the child starts from it, 10 runs in 10.
    start
    for run in $(seq 10); do
        taskset -c 0 "$drive" init fork "print:child $run" 2>>"$work/said" || fail "run $run"
        [ "$(last_frame | head -1)" = "$(printf '|%-16s|' "child $run")" ] || fail "run $run: the glass"
    done
    ! grep -q '^morvane:' "$work/said" || fail "a line was said"
    ;;
daemon_keeps_what_came_before_and_after)
    # daemon()'s parent leaves through _exit at once: "Started", queued before
    # it, and line 2, printed by the daemon, are both shown.
    start
    for run in $(seq 5); do
        taskset -c 0 "$drive" init print:Started daemon pos:64 "print:line 2, $run"             2>>"$work/said" || fail "run $run"
        expected="$(printf '|%-16s|
|%-16s|' Started "line 2, $run")"
        for _ in $(seq 50); do
            [ "$(last_frame | head -2)" = "$expected" ] && break
            sleep 0.1
        done
        [ "$(last_frame | head -2)" = "$expected" ] || fail "run $run: the glass"
    done
    ! grep -q '^morvane:' "$work/said" || fail "a line was said"
    ;;
pthread_exit_from_main)
    # The process ends within 1 s of its last thread, and its text is shown.
    # (Kept alive, it would take no SIGTERM either: hence the KILL.)
    start
    said=$(timeout -k 1 10 "$drive" init pthread-exit print:threaded 2>"$work/said") ||
        fail "it ended with $?"
    ended=$(date +%s%N)
    thread=${said#thread ended at }
    [ $((ended - thread)) -lt 1000000000 ] || fail "it ended $(((ended - thread) / 1000000)) ms after its thread"
    [ "$(last_frame | head -1)" = "|threaded        |" ] || fail "the glass"
    ;;
last_words_at_exit)
    # An exit handler registered before the first call clears and says
    # Goodbye; a global object's destructor, later still, prints line 2.
    start
    "$drive" at-exit:Goodbye on-destruction:destroyed init print:hello 2>"$work/said" ||
        fail "it ended with $?"
    [ "$(last_frame | head -2)" = $'|Goodbye         |
|destroyed       |' ] || fail "the glass"
    ! grep -q '^morvane:' "$work/said" || fail "a line was said"
    ;;
child_of_a_fork_initialises_anew)
    # The child's own LCD_Init clears the module its parent left, as any
    # LCD_Init does: nothing of the parent's text stays beside the child's.
    start
    "$drive" init print:parent fork init print:child 2>"$work/said" || fail "it ended with $?"
    [ "$(last_frame | head -2)" = $'|child           |\n|                |' ] || fail "the glass"
    ! grep -q '^morvane:' "$work/said" || fail "a line was said"
    ;;
last_words_after_pthread_exit)
    # main leaves through pthread_exit, so the exit is the library thread's own,
    # once the program's thread has ended: the exit handler's and the global
    # destructor's text still reach the glass, at once.
    start
    said=$(timeout -k 1 10 "$drive" at-exit:Goodbye on-destruction:destroyed init pthread-exit \
        print:threaded 2>"$work/said") || fail "it ended with $?"
    ended=$(date +%s%N)
    thread=${said#thread ended at }
    [ $((ended - thread)) -lt 2000000000 ] || fail "it ended $(((ended - thread) / 1000000)) ms after its thread"
    [ "$(last_frame | head -2)" = $'|Goodbye         |\n|destroyed       |' ] || fail "the glass"
    ! grep -q '^morvane:' "$work/said" || fail "a line was said"
    ;;
exit_from_a_signal_handler_during_a_call)
    # A handler that calls exit() interrupts LCD_Pos as it holds the queue's
    # lock: the exit drops what it cannot reach, at once, and says so.
    start
    "$drive" init print:before sleep:1 exit-by-signal pos:64 print:after 2>"$work/said" </dev/null &
    driver=$!
    for _ in $(seq 30); do
        kill -0 "$driver" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$driver" 2>/dev/null; then
        kill -KILL "$driver"
        fail "the exit hung"
    fi
    wait "$driver" || fail "it ended with $?"
    [ "$(last_frame | head -1)" = "|before          |" ] || fail "the glass"
    [ "$(cat "$work/said")" = "morvane: $default_socket: 1 operation dropped at exit: the exit came during a call to the library (exit() from a signal handler? set a flag there and exit from the main loop)" ] ||
        fail "what was said"
    ;;
moves_and_cursor_switches_without_end)
    # Half a million moves and cursor switches, far more than the display takes
    # before the exit: they collapse into their last, and the last print shows.
    start
    "$drive" init print:first repeat:500000:pos:0,cursor:1,pos:64,cursor:0 print:last \
        2>"$work/said" || fail "it ended with $?"
    [ "$(last_frame)" = $'|first           |\n|last            |\ncursor 1,4 off display on' ] ||
        fail "the glass"
    [ ! -s "$work/said" ] || fail "a line was said"
    ;;
pthread_exit_in_a_pid_namespace)
    # In a PID namespace without a /proc of its own, /proc lists the process
    # under another PID: the end of the last thread is seen all the same.
    if ! unshare -pf true 2>/dev/null; then
        echo "skipped: needs PID namespaces"
        exit 77
    fi
    start
    # sh is the namespace's init, which takes no signal it has no handler for.
    said=$(timeout -k 1 10 unshare -pf sh -c '"$0" init pthread-exit print:threaded; :' \
        "$drive" 2>"$work/said") || fail "it ended with $?"
    ended=$(date +%s%N)
    thread=${said#thread ended at }
    [ $((ended - thread)) -lt 1000000000 ] || fail "it ended $(((ended - thread) / 1000000)) ms after its thread"
    [ "$(last_frame | head -1)" = "|threaded        |" ] || fail "the glass"
    ;;
*)
    echo "unknown case $case_name"
    exit 2
    ;;
esac
echo "ok: $case_name"

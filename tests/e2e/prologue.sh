# shellcheck shell=bash
# Sourced first by every test script that runs cases (tests/e2e, tests/packaging):
# what they all need, once.
#   - the waits of scripts/wait.sh;
#   - $work, a scratch folder, removed on exit, when lcdsim ($simulator) and the
#     program under test ($program) are ended too, unless the script has waited
#     for them and emptied the variable;
#   - none of the library's settings from the caller, and clear_library_settings
#     for a case that sets some and then wants none: the names come from the
#     program $TESTLCD_LIBRARY_VARIABLES, which prints them one a line (the
#     tests' CMakeLists gives it), so that a setting the library learns is
#     cleared here too;
#   - fail, start and start_with_window (lcdsim --dump), stop_simulator,
#     last_frame, expect_output and expect_frame, start_x_session.
# After it a script sets lcdsim (the program) and, unless lcdsim is to use its
# default socket, socket.
e2e_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=scripts/wait.sh
source "$e2e_dir/../../scripts/wait.sh"

if [ ! -x "${TESTLCD_LIBRARY_VARIABLES-}" ]; then
    echo "prologue.sh: TESTLCD_LIBRARY_VARIABLES='${TESTLCD_LIBRARY_VARIABLES-}' names no program that prints the library's settings"
    exit 2
fi
library_settings=$("$TESTLCD_LIBRARY_VARIABLES")
[ -n "$library_settings" ] || { echo "prologue.sh: no settings from $TESTLCD_LIBRARY_VARIABLES"; exit 2; }
# shellcheck disable=SC2086 # one name a line
clear_library_settings() { unset $library_settings; }
clear_library_settings

work=$(mktemp -d)
simulator='' program='' socket=''
x_session_exit='' x_work=''

# stop PID: ends it, continued first if it was stopped, and waits for it,
# whatever its exit status.
stop() {
    kill "$1" 2>/dev/null || true
    kill -CONT "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}

stop_simulator() {
    [ -z "$simulator" ] || stop "$simulator"
    simulator=
}

_prologue_exit() {
    stop_simulator
    [ -z "$program" ] || stop "$program"
    rm -rf "$work"
    if [ -n "$x_session_exit" ]; then
        work=$x_work
        eval "$x_session_exit"
    fi
}
trap _prologue_exit EXIT

# What fail shows after its line, each "WHAT=FILE"; a script adds its own.
shown_on_failure=("lcdsim's dump=$work/dump" "lcdsim said=$work/err")

fail() {
    echo "FAIL: $*"
    for shown in "${shown_on_failure[@]}"; do
        [ -f "${shown#*=}" ] || continue
        echo "--- ${shown%%=*}:"
        tail -n 40 "${shown#*=}"
    done
    exit 1
}

# start [OPTION...]: lcdsim --dump --no-window with these options, on $socket
# when set; waits until it answers. Its stderr is emptied here, not by the
# redirection: the line an earlier lcdsim left there would pass for this one's.
start() { _start_lcdsim --no-window "$@"; }
start_with_window() { _start_lcdsim "$@"; }
_start_lcdsim() {
    : >"$work/err"
    # shellcheck disable=SC2154 # the script's own
    "$lcdsim" --dump ${socket:+--socket "$socket"} "$@" >"$work/dump" 2>"$work/err" &
    simulator=$!
    wait_for_lcdsim "$simulator" "$work/err" || fail "lcdsim did not start"
}

# The dump's last frame: its rows and its cursor line, without the blank line.
last_frame() {
    awk 'BEGIN { RS = ""; ORS = "" } { frame = $0 } END { print frame }' "$work/dump"
}

# A blank row of a 16-column glass, as the dump shows it.
# shellcheck disable=SC2034 # for the scripts
blank16='|                |'

output_is() {  # EXPECTED COMMAND...: whether the command's output is the expected text
    local expected=$1
    shift
    [ "$("$@")" = "$expected" ]
}

# expect_output EXPECTED COMMAND...: waits up to 10 s for the command's output
# to become the expected text.
expect_output() {
    local expected=$1
    shift
    wait_until 10 output_is "$expected" "$@" ||
        fail "not:"$'\n'"$expected"$'\n'"but:"$'\n'"$("$@")"
}

# expect_frame EXPECTED: the same for the dump's last frame.
expect_frame() { expect_output "$1" last_frame; }

# A private Xvfb (x_session.sh), with a scratch folder of its own, ended on exit
# after what the script started.
start_x_session() {
    local own_work=$work
    # shellcheck source=tests/e2e/x_session.sh
    source "$e2e_dir/x_session.sh"
    _keep_x_session_exit
    x_work=$work work=$own_work
    trap _prologue_exit EXIT
}
# shellcheck disable=SC2120 # its words are the trap's
_keep_x_session_exit() {  # the EXIT trap x_session.sh set, as the words "trap -- COMMAND EXIT"
    eval "set -- $(trap -p EXIT)"
    x_session_exit=${3-}
}

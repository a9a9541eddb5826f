# shellcheck shell=bash
# Sourced: the one way the scripts and the tests' scripts wait for something.
#
# wait_until SECONDS COMMAND [ARG...]: runs COMMAND every 0.05 s until it
# succeeds (returns 0), or until SECONDS (whole seconds) have passed (returns 1).
wait_until() {
    local tries=$(($1 * 20))
    shift
    until "$@"; do
        ((tries-- > 0)) || return 1
        sleep 0.05
    done
}

# process_ended PID: whether the process PID has ended.
process_ended() { ! kill -0 "$1" 2>/dev/null; }

# What lcdsim says on stderr once drivers can reach it: "lcdsim: the display at
# 0x38 answers on PATH".
lcdsim_ready_text="answers on"

# lcdsim_answers LOG: whether the lcdsim whose stderr goes to LOG has said it.
lcdsim_answers() { grep -qs "$lcdsim_ready_text" "$1"; }

# wait_for_lcdsim PID LOG: waits until the lcdsim running as PID, its stderr
# going to LOG, answers. Fails when it ends first (exit code 2: another display
# answers there already) or stays silent for 10 s. LOG must be new or emptied
# before lcdsim starts: the shell empties it only once lcdsim's process runs,
# and a line left from an earlier lcdsim would pass for this one's.
wait_for_lcdsim() {
    wait_until 10 _lcdsim_answers_or_ended "$1" "$2"
    lcdsim_answers "$2"
}
_lcdsim_answers_or_ended() { lcdsim_answers "$2" || process_ended "$1"; }

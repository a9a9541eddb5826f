# Sourced by scripts that run their steps under set -e (the packaging ones).
# A step that fails says so, once, in one line: the script, the line and the
# command with its exit status; fail MESSAGE says it in words. A failure in a
# subshell or a command substitution is said by the command that holds it, but
# a subshell that runs steps of its own starts with reports_failures: then its
# own failures are said inside it, and the subshell is not said again.
set -E
steps_depth=0
steps_failed() {  # STATUS SOURCE LINE COMMAND
    if [ "$BASH_SUBSHELL" -eq "$steps_depth" ] && [[ $4 != "( reports_failures"* ]]; then
        echo "FAIL: ${2##*/}:$3: $4 (exit status $1)"
    fi
}
trap 'steps_failed $? "${BASH_SOURCE[0]}" "$LINENO" "$BASH_COMMAND"' ERR
reports_failures() { steps_depth=$BASH_SUBSHELL; }
fail() {
    echo "FAIL: $*"
    exit 1
}

# When this shell is the first process of a PID namespace of its own (unshare
# --pid --fork --mount-proc), every other process there is one it started,
# however deep (a daemon that init took over included): they are asked to end
# and given 5 s; what is left dies with the namespace when this shell ends.
# Anywhere else it does nothing: there, not every process is this script's.
end_sandbox_processes() {
    [ $$ -eq 1 ] || return 0
    kill -TERM -1 2>/dev/null || true  # from a namespace's first process: only its own
    local _
    for _ in $(seq 50); do
        others_running || return 0
        sleep 0.1
    done
}
others_running() {  # in the namespace, a process other than this shell, not yet ended
    local stat line
    for stat in /proc/[0-9]*/stat; do
        [ "$stat" != /proc/1/stat ] && [ "$stat" != "/proc/$BASHPID/stat" ] || continue
        read -r line <"$stat" 2>/dev/null || continue
        line=${line##*) }  # the state, after the command's name
        [ "${line%% *}" = Z ] || return 0
    done
    return 1
}

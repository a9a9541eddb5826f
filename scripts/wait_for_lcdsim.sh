# Sourced: wait_for_lcdsim PID LOG waits until the lcdsim running as PID, its
# stderr going to LOG, says where it answers: then drivers can reach it. Fails
# when it ends first (exit code 2: another display answers there already) or
# stays silent for 5 s.
wait_for_lcdsim() {
    local pid=$1 log=$2
    for _ in $(seq 100); do
        grep -q "answers on" "$log" 2>/dev/null && return 0
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.05
    done
    return 1
}

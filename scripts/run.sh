#!/usr/bin/env bash
# Builds everything, starts the virtual display (unless one already answers on
# the library's socket, or MORVANE_DEVICE names another bus), then runs testlcd.
# Returns when testlcd ends; lcdsim keeps showing the last state until closed.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
bin=$root/build/bin

if [ -z "${MORVANE_DEVICE:-}" ]; then
    log=$(mktemp)
    setsid "$bin/lcdsim" >/dev/null 2>"$log" &
    lcdsim=$!
    # Ready once it says where it answers; exit code 2 means another one answers.
    for _ in $(seq 100); do
        grep -q "answers on" "$log" && break
        kill -0 "$lcdsim" 2>/dev/null || break
        sleep 0.05
    done
    grep -v "answers on" "$log" >&2 || true
    rm -f "$log"
fi
exec "$bin/testlcd" "$@"

#!/usr/bin/env bash
# Builds everything, starts the virtual display (unless one already answers on
# the library's socket, or MORVANE_DEVICE names another bus), then runs testlcd.
# Returns when testlcd ends; lcdsim keeps showing the last state until closed.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
source "$root/scripts/wait_for_lcdsim.sh"
bin=$root/build/bin

if [ -z "${MORVANE_DEVICE:-}" ]; then
    log=$(mktemp)
    setsid "$bin/lcdsim" >/dev/null 2>"$log" &
    wait_for_lcdsim $! "$log" || true  # another display may answer already
    grep -v "answers on" "$log" >&2 || true
    rm -f "$log"
fi
exec "$bin/testlcd" "$@"

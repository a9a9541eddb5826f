#!/usr/bin/env bash
# Builds what it runs (the library, testlcd and lcdsim), starts the virtual
# display (unless one already answers on the library's socket, or MORVANE_DEVICE
# names another bus), then runs testlcd. Returns when testlcd ends; lcdsim keeps
# showing the last state until closed. Without a desktop session it says so at
# once, in one line, and neither installs nor builds anything.
set -euo pipefail
# shellcheck source=scripts/desktop.sh
source "$(dirname "${BASH_SOURCE[0]}")/desktop.sh"
if ! has_desktop_session; then
    echo "run.sh: $no_desktop_text" >&2
    exit 1
fi
# shellcheck disable=SC2034 # for setup.sh
setup_packages=run_packages setup_targets=(morvane testlcd lcdsim)
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
source "$root/scripts/wait.sh"
bin=$root/build/bin

if [ -z "${MORVANE_DEVICE:-}" ]; then
    log=$(mktemp)
    # The clock line is up to 26 characters long, more than a 16- or 20-column
    # glass shows; a 40x2 module, with its single controller, holds it whole.
    setsid "$bin/lcdsim" --size 40x2 >/dev/null 2>"$log" &
    lcdsim=$!
    if wait_for_lcdsim "$lcdsim" "$log"; then
        # What lcdsim says later (writes that go to nobody, say) still reaches
        # this terminal, for as long as lcdsim runs.
        tail -n +1 -f --pid="$lcdsim" "$log" 2>/dev/null |
            grep --line-buffered -v "$lcdsim_ready_text" >&2 &
    else
        grep -v "$lcdsim_ready_text" "$log" >&2 || true  # another display may answer already
    fi
    rm -f "$log"
fi
exec "$bin/testlcd" "$@"

#!/usr/bin/env bash
# Runs the start-up benchmark on a private Xvfb:  bench/startup_bench.sh [ROUNDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/tests/e2e/x_session.sh"
"$root/build/bin/startup_bench" "$root/build/bin/testlcd" "$root/build/bin/minimal_window" "${1:-20}"

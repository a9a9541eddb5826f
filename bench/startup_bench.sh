#!/usr/bin/env bash
# Runs the start-up benchmark on a private Xvfb:  bench/startup_bench.sh [ROUNDS]
# BIN=DIR measures the testlcd, minimal_window and lcdsim in DIR (another build).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${BIN:-$root/build/bin}
source "$root/tests/e2e/x_session.sh"
"$root/build/bin/startup_bench" "$bin/testlcd" "$bin/minimal_window" "$bin/lcdsim" "${1:-20}"

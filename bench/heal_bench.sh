#!/usr/bin/env bash
# Runs the heal benchmark on a private Xvfb, where lcdsim's window takes F5:
#   bench/heal_bench.sh [ROUNDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/tests/e2e/x_session.sh"
"$root/build/bin/heal_bench" "$root/build/bin/lcdsim" "${1:-10}"

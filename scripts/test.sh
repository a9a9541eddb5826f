#!/usr/bin/env bash
# Builds everything and runs every test; with --unit, the unit tests only (the
# build's own test programs, none of the scripts that run the real programs).
set -euo pipefail
case ${1-} in
"") only=() ;;
--unit) only=(-L '^unit$') ;;
*)
    echo "usage: scripts/test.sh [--unit]" >&2
    exit 2
    ;;
esac
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
ctest --test-dir "$root/build" --output-on-failure -j "$(nproc)" "${only[@]}"

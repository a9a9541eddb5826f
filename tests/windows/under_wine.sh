#!/usr/bin/env bash
# Runs a Windows program of this build under Wine, in the tests' private prefix
# and a private Xvfb (wine_session.sh); its output without Windows' CRs, its exit
# code this script's. CTest runs the Windows tree's test programs through it.
#   under_wine.sh WINE PREFIX PROGRAM [ARG...]
set -euo pipefail
source "$(dirname "$0")/wine_session.sh"
trap end_wine_session EXIT
wine_session "$1" "$2"
shift 2
code=0
"$wine" "$@" 2>&1 | tr -d '\r' || code=$?
exit "$code"

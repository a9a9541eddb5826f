#!/usr/bin/env bash
# Builds everything and runs testlcd. Settings for the display driver library
# (MORVANE_DEVICE, MORVANE_ADDRESS) pass through; see README.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
exec "$root/build/bin/testlcd" "$@"

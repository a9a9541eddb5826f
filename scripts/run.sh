#!/usr/bin/env bash
# Builds everything.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

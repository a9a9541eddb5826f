#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need when any is missing,
# then configures and builds everything into build/. Sourced by run.sh and test.sh.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
packages=(
    cmake g++ make
    qt6-base-dev qt6-base-dev-tools libgl-dev libx11-dev fonts-dejavu-core
    libgtest-dev libgmock-dev
    xvfb xauth xdotool locales groff-base python3
)

source "$root/scripts/packages.sh"
need_packages "${packages[@]}"

cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" -j "$(nproc)"

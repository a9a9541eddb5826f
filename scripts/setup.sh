#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need when any is missing,
# then configures and builds everything into build/. Sourced by run.sh and test.sh;
# setup_packages may name another list of packages.sh, setup_targets the only
# targets to build.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/packages.sh"
declare -n setup_package_list=${setup_packages:-test_packages}
need_packages "${setup_package_list[@]}"

cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
if [ -n "${setup_targets+set}" ]; then
    cmake --build "$root/build" -j "$(nproc)" --target "${setup_targets[@]}"
else
    cmake --build "$root/build" -j "$(nproc)"
fi

#!/usr/bin/env bash
# Fuzzes the virtual display's packet-to-model path with libFuzzer for a bounded
# time (60 s unless given), with AddressSanitizer and UBSan:  scripts/fuzz.sh [SECONDS]
# Built by clang in build-fuzz/, apart from the ordinary build.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-60}
build=$root/build-fuzz

source "$root/scripts/packages.sh"
need_packages "${fuzz_packages[@]}"

cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTESTLCD_FUZZ=ON -DTESTLCD_WITH_QT=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target packet_fuzzer
mkdir -p "$build/corpus"
"$build/bin/packet_fuzzer" -max_total_time="$seconds" -print_final_stats=1 "$build/corpus"

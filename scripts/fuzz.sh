#!/usr/bin/env bash
# Fuzzes the virtual display's packet-to-model path with libFuzzer for a bounded
# time (60 s unless given), with AddressSanitizer and UBSan:  scripts/fuzz.sh [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-60}

source "$root/scripts/packages.sh"
need_packages clang libclang-rt-14-dev

out=$root/build/fuzz
mkdir -p "$out/corpus"
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$root/lcdsim/core" -I"$root/lcdsim/model" -I"$root/morvane" \
    "$root/lcdsim/fuzz/packet_fuzzer.cpp" "$root/lcdsim/core/packet_receiver.cpp" \
    "$root/lcdsim/core/frame.cpp" "$root/lcdsim/core/character_rom.cpp" \
    "$root/lcdsim/model/controller.cpp" "$root/lcdsim/model/module.cpp" \
    -o "$out/packet_fuzzer"
"$out/packet_fuzzer" -max_total_time="$seconds" -print_final_stats=1 "$out/corpus"

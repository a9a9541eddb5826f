#!/usr/bin/env bash
# Fuzzes the virtual display's packet-to-model path with libFuzzer for a bounded
# time (60 s unless given), with AddressSanitizer and UBSan:  scripts/fuzz.sh [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-60}

missing=()
for package in clang libclang-rt-14-dev; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
        missing+=("$package")
done
if ((${#missing[@]})); then
    as_root=()
    [ "$(id -u)" -eq 0 ] || as_root=(sudo)
    "${as_root[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq "${missing[@]}"
fi

out=$root/build/fuzz
mkdir -p "$out/corpus"
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$root/lcdsim/core" -I"$root/lcdsim/model" -I"$root/morvane" \
    "$root/lcdsim/fuzz/packet_fuzzer.cpp" "$root/lcdsim/core/packet_receiver.cpp" \
    "$root/lcdsim/core/frame.cpp" "$root/lcdsim/core/character_rom.cpp" \
    "$root/lcdsim/model/controller.cpp" "$root/lcdsim/model/module.cpp" \
    -o "$out/packet_fuzzer"
"$out/packet_fuzzer" -max_total_time="$seconds" -print_final_stats=1 "$out/corpus"

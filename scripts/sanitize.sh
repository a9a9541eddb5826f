#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UBSan into build-sanitize/, apart
# from the ordinary build, and runs every test there: a memory fault, a leak or
# undefined behaviour fails the test that meets it.   scripts/sanitize.sh
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$root/build-sanitize

source "$root/scripts/packages.sh"
need_packages "${sanitizer_packages[@]}"

sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=undefined"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS="$sanitizers -fno-omit-frame-pointer" \
    -DCMAKE_EXE_LINKER_FLAGS="$sanitizers" -DCMAKE_SHARED_LINKER_FLAGS="$sanitizers" >/dev/null
cmake --build "$build" -j "$(nproc)"

# The tests' programs, testlcd under Xvfb included, inherit these. Under lcdsim-run
# umockdev's preload library comes before the sanitizer's runtime, which the
# sanitizer then takes for an error unless told not to check.
export ASAN_OPTIONS=detect_leaks=1:verify_asan_link_order=0
export LSAN_OPTIONS=suppressions=$root/scripts/sanitize.supp
export UBSAN_OPTIONS=print_stacktrace=1
# All but two: lcdsim run out of descriptors on purpose leaves UBSan none for its
# own checks (it opens a pipe to test memory before reading a vptr), which it then
# reports as a fault of the program's; and valgrind cannot run a program built
# with AddressSanitizer (the ordinary build's run of it is the check).
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" \
    -E '^(lcdsim_e2e\.out_of_descriptors|adapters_e2e\.under_valgrind)$'

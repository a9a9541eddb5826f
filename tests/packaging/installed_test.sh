#!/usr/bin/env bash
# The packages installed with apt-get, as a user would, into a throwaway root: run
# only by package_test.sh, as the first process of private mount and PID
# namespaces, where /usr, /etc and /var get overlays that vanish with it, and
# every process it starts ends with it. Then the manual pages, building against
# the library, and the installed testlcd against the installed lcdsim under Xvfb.
#   installed_test.sh BUILD_DIR SOURCE_DIR VERSION CALLERS_MOUNT_NAMESPACE
set -euo pipefail
build=$1 source=$2 version=$3 callers_mounts=$4
here=$(cd "$(dirname "$0")" && pwd)
source "$source/scripts/steps.sh"
source "$source/scripts/wait.sh"

# Overlays in the machine's own namespace would install the packages for everyone.
# (The caller names its namespace: the first process's may not be readable.)
mounts=$(readlink /proc/self/ns/mnt)
[ $$ -eq 1 ] && [ -n "$callers_mounts" ] && [ -n "$mounts" ] && [ "$mounts" != "$callers_mounts" ] ||
    { echo "installed_test.sh: run it in private mount and PID namespaces (package_test.sh does)"; exit 2; }
layers=$(mktemp -d)
# Whatever runs from the overlays (lcdsim, testlcd, Xvfb) ends with the test.
trap 'end_sandbox_processes; umount -l /usr /etc /var 2>/dev/null; rm -rf "$layers"' EXIT
for dir in /usr /etc /var; do
    mkdir -p "$layers$dir/upper" "$layers$dir/work"
    mount -t overlay overlay -o "lowerdir=$dir,upperdir=$layers$dir/upper,workdir=$layers$dir/work" "$dir"
done

# Dependencies are on this machine already (they built the packages); recommended
# ones are left out so that the test needs no network.
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    "$build"/*.deb >"$layers/apt.log" 2>&1 || fail "apt-get install: $(cat "$layers/apt.log")"
# (What a command prints is read whole before it is searched: grep -q leaving a pipe
# early would fail the command, under pipefail, with SIGPIPE.)
for package in libmorvane1 libmorvane-dev testlcd lcdsim morvane-tools; do
    [ "$(dpkg-query -W -f='${Status}' "$package")" = "install ok installed" ] ||
        fail "$package is not installed"
done

# The library where the loader finds it by itself, and the manual pages where man does.
libraries=$(ldd /usr/bin/testlcd)
grep -qE "libmorvane.so.1 => /(usr/)?lib/[^/]+/libmorvane.so.1 " <<<"$libraries" ||
    fail "testlcd: $(grep morvane <<<"$libraries")"
for page in testlcd lcdsim lcdsim-run libmorvane morvane-probe; do
    MANWIDTH=80 man "$page" 2>&1 | col -b >"$layers/$page.txt"
    grep -q "^NAME" "$layers/$page.txt" || fail "man $page: $(head -3 "$layers/$page.txt")"
done
grep -q "MORVANE_ADDRESS" "$layers/libmorvane.txt" || fail "man libmorvane: no MORVANE_ADDRESS"
[ "$(lcdsim --version)" = "lcdsim $version" ] || fail "lcdsim --version: $(lcdsim --version)"
[ "$(lcdsim-run --version)" = "lcdsim-run $version" ] ||
    fail "lcdsim-run --version: $(lcdsim-run --version)"
[ "$(morvane-probe --version)" = "morvane-probe $version" ] ||
    fail "morvane-probe --version: $(morvane-probe --version)"

# Someone else's program, built against the installed library both ways, drives lcdsim.
work=$layers/work-dir
mkdir -m 700 "$work"
libs=$(pkg-config --libs morvane | xargs)  # xargs: without pkgconf's trailing space
[ "$libs" = "-lmorvane" ] || fail "pkg-config --libs morvane: $libs"
# shellcheck disable=SC2046  # the flags are words
cc "$here/hello_lcd.c" $(pkg-config --cflags --libs morvane) -o "$work/hello_pkg_config"
cmake -S "$here/find_package" -B "$work/find_package" >"$work/cmake.log" 2>&1 ||
    fail "cmake, find_package(morvane): $(cat "$work/cmake.log")"
cmake --build "$work/find_package" >"$work/cmake.log" 2>&1 ||
    fail "building hello_lcd with find_package(morvane): $(cat "$work/cmake.log")"

last_frame() { awk 'BEGIN { RS = ""; ORS = "" } { frame = $0 } END { print frame }' "$1"; }
hello=$'|Hello,          |\n|world           |\ncursor 1,5 off display on'
for program in "$work/hello_pkg_config" "$work/find_package/hello_lcd"; do
    : >"$work/err"  # the last lcdsim's line must not pass for this one's
    lcdsim --no-window --dump --socket "$work/lcd.sock" >"$work/dump" 2>"$work/err" &
    simulator=$!
    wait_for_lcdsim "$simulator" "$work/err" || fail "lcdsim did not start: $(cat "$work/err")"
    MORVANE_DEVICE=$work/lcd.sock "$program"
    wait_until 10 grep -qs "^|world" "$work/dump" || true
    kill "$simulator"
    wait "$simulator" 2>/dev/null || true
    [ "$(last_frame "$work/dump")" = "$hello" ] || fail "$program showed: $(last_frame "$work/dump")"
done

# The same program on a virtual /dev/i2c-1 of the installed lcdsim-run: the
# library's i2c-dev path, through the preload library of the umockdev it depends on.
: >"$work/err"  # the last lcdsim's line must not pass for this one's
lcdsim --no-window --dump --socket "$work/lcd.sock" >"$work/dump" 2>"$work/err" &
simulator=$!
wait_for_lcdsim "$simulator" "$work/err" || fail "lcdsim did not start: $(cat "$work/err")"
MORVANE_DEVICE=/dev/i2c-1 lcdsim-run --socket "$work/lcd.sock" "$work/hello_pkg_config" ||
    fail "lcdsim-run: $?"
wait_until 10 grep -qs "^|world" "$work/dump" || true
kill "$simulator"
wait "$simulator" 2>/dev/null || true
[ "$(last_frame "$work/dump")" = "$hello" ] || fail "through lcdsim-run: $(last_frame "$work/dump")"

# The window maps, and an Envoi reaches the glass of the installed lcdsim (its window
# and its dump both), on the library's default socket in a private runtime folder.
(
    reports_failures
    source "$source/tests/e2e/x_session.sh"
    export XDG_RUNTIME_DIR=$work/runtime LC_ALL=C.UTF-8
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    unset MORVANE_DEVICE MORVANE_ADDRESS
    lcdsim --dump >"$work/glass" 2>"$work/lcdsim.err" &
    simulator=$!
    wait_for_lcdsim "$simulator" "$work/lcdsim.err" ||
        fail "lcdsim did not start: $(cat "$work/lcdsim.err")"
    testlcd 2>"$work/testlcd.err" &
    program=$!
    window=$(timeout 10 xdotool search --sync --onlyvisible --name '^Test LCD$' | head -1) ||
        fail "no testlcd window: $(cat "$work/testlcd.err")"
    xdotool windowfocus --sync "$window"
    for _ in 1 2 3; do  # until the window has given the focus to its first control
        xdotool key alt+e
        wait_until 10 grep -qs "^|Entrez le texte" "$work/glass" && break
    done
    grep -q "^|Entrez le texte" "$work/glass" || fail "the glass shows: $(last_frame "$work/glass")"
    xdotool key alt+q
    wait_until 10 process_ended "$program" || { kill "$program"; fail "testlcd did not quit"; }
    code=0
    wait "$program" || code=$?
    [ "$code" -eq 0 ] || fail "testlcd exit code $code: $(cat "$work/testlcd.err")"
    kill "$simulator"
    wait "$simulator" 2>/dev/null || true
)
echo "ok: installed"

#!/usr/bin/env bash
# scripts/run.sh, and the package check the scripts share, from a new user's side.
# One case per run:
#   run_script_test.sh CASE SOURCE_DIR
# SOURCE_DIR is the project's source tree; the cases run copies of it, never the
# tree itself, and never its build/.
set -euo pipefail
here=$(dirname "$0")
case_name=$1 source_dir=$2
# shellcheck source=tests/e2e/prologue.sh
source "$here/../e2e/prologue.sh"

# A copy of the scripts alone, with every command that installs or builds
# replaced by one that notes its name in $work/calls and fails.
scripts_with_stubs() {
    mkdir -p "$work/tree" "$work/stubs"
    cp -r "$source_dir/scripts" "$work/tree/"
    local command
    for command in apt-get sudo dpkg dpkg-query cmake; do
        printf '#!/bin/sh\necho %s >>"%s/calls"\nexit 1\n' "$command" "$work" >"$work/stubs/$command"
        chmod +x "$work/stubs/$command"
    done
}

# run_without_a_desktop [VARIABLE=VALUE...]: run.sh in the stubs' copy, its
# status in $status, its stderr in $work/said.
run_stubbed() {
    rm -f "$work/calls"
    status=0
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM PATH="$work/stubs:$PATH" "$@" \
        "$work/tree/scripts/run.sh" >/dev/null 2>"$work/said" </dev/null || status=$?
}

case $case_name in
desktop_session_told)
    # shellcheck source=scripts/desktop.sh
    source "$source_dir/scripts/desktop.sh"
    # DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM (- for unset), and whether a window can open.
    while read -r display wayland platform expected; do
        for variable in DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM; do unset "$variable"; done
        [ "$display" = - ] || export DISPLAY=$display
        [ "$wayland" = - ] || export WAYLAND_DISPLAY=$wayland
        [ "$platform" = - ] || export QT_QPA_PLATFORM=$platform
        got=no
        ! has_desktop_session || got=yes
        [ "$got" = "$expected" ] ||
            fail "DISPLAY=$display WAYLAND_DISPLAY=$wayland QT_QPA_PLATFORM=$platform: $got, not $expected"
    done <<'CASES'
- - - no
:0 - - yes
localhost:10.0 - - yes
- wayland-0 - yes
- - xcb no
- - wayland no
- - offscreen yes
- - eglfs yes
- - linuxfb:fb=/dev/fb1 yes
- - vnc:size=800x600 yes
- - wayland;xcb no
- - xcb;offscreen yes
:0 - xcb yes
CASES
    ;;
no_desktop_said_before_building)
    # A Pi over SSH: one line at once, what to do in it, nothing installed or built.
    scripts_with_stubs
    # shellcheck source=scripts/desktop.sh
    source "$source_dir/scripts/desktop.sh"
    for setting in QT_QPA_PLATFORM= QT_QPA_PLATFORM=xcb QT_QPA_PLATFORM=wayland; do
        run_stubbed "$setting"
        [ "$status" -eq 1 ] || fail "$setting: exit status $status, not 1"
        [ "$(cat "$work/said")" = "run.sh: $no_desktop_text" ] || fail "$setting: said: $(cat "$work/said")"
        [ ! -e "$work/calls" ] || fail "$setting: ran $(tr '\n' ' ' <"$work/calls")before saying so"
    done
    for way_out in "ssh -X" "xvfb-run scripts/run.sh" "lcdsim --no-window --dump"; do
        grep -qF "$way_out" <<<"$no_desktop_text" || fail "the line does not name $way_out"
    done
    # With a session, or a platform that needs none, it goes on to its packages.
    for setting in DISPLAY=:0 WAYLAND_DISPLAY=wayland-0 QT_QPA_PLATFORM=offscreen; do
        run_stubbed "$setting"
        [ -s "$work/calls" ] || fail "$setting: it stopped before its packages: $(cat "$work/said")"
        ! grep -qF "no desktop session" "$work/said" || fail "$setting: said: $(cat "$work/said")"
    done
    ;;
no_sudo_names_what_root_installs)
    # A user on a Debian installed with a root password: no sudo at all. Only
    # what the package check needs is on PATH; the user is not root.
    mkdir -p "$work/bin"
    for command in dirname grep; do ln -s "$(command -v "$command")" "$work/bin/$command"; done
    printf '#!/bin/sh\necho 1000\n' >"$work/bin/id"
    printf '#!/bin/sh\necho amd64\n' >"$work/bin/dpkg"
    printf '#!/bin/sh\nexit 1\n' >"$work/bin/dpkg-query"  # nothing installed
    printf '#!/bin/sh\necho "$0 $*" >>"%s/calls"\nexit 1\n' "$work" >"$work/bin/apt-get"
    chmod +x "$work/bin/"*
    status=0
    PATH=$work/bin "$BASH" -c 'source "$1/scripts/packages.sh"; need_packages cmake xvfb' _ \
        "$source_dir" >/dev/null 2>"$work/said" || status=$?
    [ "$status" -ne 0 ] || fail "need_packages went on without sudo"
    expected="Missing packages, and no sudo to install them: run as root su -c 'apt-get update && apt-get install --no-remove cmake xvfb', then this again"
    [ "$(cat "$work/said")" = "$expected" ] || fail "said: $(cat "$work/said")"
    [ ! -e "$work/calls" ] || fail "ran $(cat "$work/calls")"
    ;;
builds_what_it_runs)
    # In a copy of the tree, run.sh builds the library, testlcd and lcdsim, and
    # no test or benchmark; testlcd then runs (offscreen here, on no display).
    tar -C "$source_dir" --exclude='./build*' --exclude=./.git -cf - . | (mkdir "$work/copy" && tar -C "$work/copy" -xf -)
    env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen MORVANE_DEVICE="$work/no-display" \
        "$work/copy/scripts/run.sh" >"$work/run.out" 2>&1 </dev/null &
    program=$!
    running() { [ "$(readlink "/proc/$program/exe" 2>/dev/null)" = "$work/copy/build/bin/testlcd" ]; }
    wait_until 1500 eval 'running || process_ended $program' || fail "run.sh took over 25 minutes"
    running || fail "testlcd never ran: $(tail -5 "$work/run.out")"
    stop "$program"
    program=
    built=$(cd "$work/copy/build/bin" && ls | tr '\n' ' ')
    [ "$built" = "lcdsim testlcd " ] || fail "build/bin holds $built"
    [ -e "$work/copy/build/lib/libmorvane.so.1" ] || fail "no build/lib/libmorvane.so.1: $(ls "$work/copy/build/lib")"
    others=$(find "$work/copy/build" -type f \( -name '*_test' -o -name '*_bench' -o -name '*.so*' \) \
        ! -path '*/lib/libmorvane.so*' | head -5)
    [ -z "$others" ] || fail "built beside them: $others"
    ;;
*)
    echo "unknown case $case_name"
    exit 2
    ;;
esac
echo "ok: $case_name"

#!/usr/bin/env bash
# The manual pages against the programs they describe. One case per run:
#   manual_pages_test.sh CASE LCDSIM VARIABLES PAGES_DIR VERSION LCDSIM_RUN PROBE
# VARIABLES is a program that prints the library's settings, one name a line.
# PAGES_DIR holds the pages as built, where man -M looks for them (man1/testlcd.1,
# man1/lcdsim.1, man1/lcdsim-run.1, man1/morvane-probe.1, man3/libmorvane.3).
set -euo pipefail
here=$(dirname "$0")
case_name=$1 lcdsim=$2 variables_program=$3 pages=$4 version=$5 lcdsim_run=$6 probe=$7
# shellcheck source=tests/e2e/prologue.sh
source "$here/../e2e/prologue.sh"
# lcdsim as from a terminal without any display.
headless() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$lcdsim" "$@"; }
# A page as built: page testlcd.1
page() { echo "$pages/man${1##*.}/$1"; }
# The lines of a page's section, from its .SH heading to the next.
section() { awk -v name="$2" '/^\.SH / { inside = ($0 == ".SH " name) } inside' "$1"; }
# The tags of a section's items: each line that follows a .TP.
item_tags() { section "$@" | awk 'tagged { print } { tagged = ($0 == ".TP") }'; }

case $case_name in
renders_cleanly)
    for name in testlcd.1 lcdsim.1 lcdsim-run.1 morvane-probe.1 libmorvane.3; do
        warnings=$(groff -man -ww -z -Tutf8 "$(page $name)" 2>&1)
        [ -z "$warnings" ] || fail "$name: $warnings"
        for heading in NAME SYNOPSIS DESCRIPTION "SEE ALSO"; do
            grep -qx ".SH \"*$heading\"*" "$(page $name)" || fail "$name: no $heading"
        done
    done
    ;;
man_reads_the_build_tree)
    # As README says, before anything is installed: man -M build/share/man NAME.
    for name in testlcd.1 lcdsim.1 lcdsim-run.1 libmorvane.3; do
        found=$(man -M "$pages" -w "${name%.*}" 2>&1) || fail "man -M $pages -w ${name%.*}: $found"
        [ "$found" = "$(page $name)" ] || fail "man -M $pages ${name%.*} reads $found"
        title=$(MANWIDTH=80 man -M "$pages" "${name%.*}" 2>/dev/null | head -1)
        grep -qi "^${name%.*}(${name##*.})" <<<"$title" || fail "man -M $pages ${name%.*} shows: $title"
    done
    ;;
testlcd_buttons_as_read)
    # Each of the window's buttons by its caption as a person reads it, its
    # mnemonic named as Alt and the letter; never the layout's ampersand.
    shown=$(MANWIDTH=200 man -M "$pages" testlcd 2>/dev/null | col -b)
    ! grep -n '&[[:alpha:]]' <<<"$shown" || fail "testlcd(1) writes a caption with its ampersand"
    captions=$(sed -n 's|.*ControlKind::Button, [^"]*"\([^"]*\)".*|\1|p' \
        "$here/../../window/Unit1Layout.cpp")
    buttons=0
    while IFS= read -r caption; do
        case $caption in
        *"&"*)
            key=${caption#*&}
            key=${key:0:1}
            read_as="${caption/&/} (Alt+${key^^})"
            ;;
        Auto) read_as="Auto" ;;
        *) continue ;;
        esac
        buttons=$((buttons + 1))
        # The item's tag, alone on its line or before the item's text.
        grep -qE "^ {7}$(sed 's/[][()+.*^$]/\\&/g' <<<"$read_as")( {2,}|$)" <<<"$shown" ||
            fail "testlcd(1) lacks the button $read_as"
    done <<<"$captions"
    [ "$buttons" -eq 7 ] || fail "$buttons buttons in window/Unit1Layout.cpp, not 7"
    ;;
lcdsim_options_documented)
    help=$(headless --help) || fail "lcdsim --help failed"
    options=$(grep -oE -- '--[a-z][a-z-]*' <<<"$help" | sort -u)
    [ -n "$options" ] || fail "no options in: $help"
    documented=$(item_tags "$(page lcdsim.1)" OPTIONS)
    for option in $options; do
        grep -qF -- "${option//-/\\-}" <<<"$documented" || fail "lcdsim.1 lacks $option"
    done
    ;;
lcdsim_run_options_documented)
    help=$("$lcdsim_run" --help) || fail "lcdsim-run --help failed"
    options=$(grep -oE -- '--[a-z][a-z-]*' <<<"$help" | sort -u)
    [ -n "$options" ] || fail "no options in: $help"
    documented=$(item_tags "$(page lcdsim-run.1)" OPTIONS)
    for option in $options; do
        grep -qF -- "${option//-/\\-}" <<<"$documented" || fail "lcdsim-run.1 lacks $option"
    done
    # And every adapter kind it offers.
    for kind in $(grep -oE '^    [a-z0-9-]+ ' <<<"$help"); do
        grep -qE "^\.BR? ${kind//-/\\\\-}( |$)" <<<"$documented" || fail "lcdsim-run.1 lacks --bus N:$kind"
    done
    ;;
probe_options_documented)
    help=$("$probe" --help) || fail "morvane-probe --help failed"
    options=$(grep -oE -- '--[a-z][a-z-]*' <<<"$help" | sort -u)
    [ -n "$options" ] || fail "no options in: $help"
    documented=$(item_tags "$(page morvane-probe.1)" OPTIONS)
    for option in $options; do
        grep -qF -- "${option//-/\\-}" <<<"$documented" || fail "morvane-probe.1 lacks $option"
    done
    ;;
library_variables_documented)
    variables=$("$variables_program") || fail "$variables_program failed"
    [ -n "$variables" ] || fail "no MORVANE_ variables from $variables_program"
    documented=$(item_tags "$(page libmorvane.3)" ENVIRONMENT)
    for variable in $variables; do
        grep -qx "\.B $variable" <<<"$documented" || fail "libmorvane.3 lacks $variable"
    done
    ;;
library_lines_in_readme)
    # README's table of the library's lines lists the page's, in its order.
    lines=$here/library_lines.py
    diff -u <("$lines" page "$(page libmorvane.3)") <("$lines" readme "$here/../../README.md") ||
        fail "README's lines (+) are not libmorvane.3's (-)"
    ;;
lcdsim_version)
    [ "$(headless --version)" = "lcdsim $version" ] || fail "lcdsim --version: $(headless --version)"
    grep -q "^\.TH LCDSIM 1 .*\"testlcd $version\"" "$(page lcdsim.1)" || fail "lcdsim.1: $(head -1 "$(page lcdsim.1)")"
    ;;
lcdsim_run_version)
    [ "$("$lcdsim_run" --version)" = "lcdsim-run $version" ] ||
        fail "lcdsim-run --version: $("$lcdsim_run" --version)"
    grep -q "^\.TH LCDSIM-RUN 1 .*\"testlcd $version\"" "$(page lcdsim-run.1)" ||
        fail "lcdsim-run.1: $(head -1 "$(page lcdsim-run.1)")"
    ;;
probe_version)
    [ "$("$probe" --version)" = "morvane-probe $version" ] ||
        fail "morvane-probe --version: $("$probe" --version)"
    grep -q "^\.TH MORVANE-PROBE 1 .*\"testlcd $version\"" "$(page morvane-probe.1)" ||
        fail "morvane-probe.1: $(head -1 "$(page morvane-probe.1)")"
    ;;
*)
    echo "unknown case $case_name"
    exit 2
    ;;
esac
echo "ok: $case_name"

#!/usr/bin/env bash
# The manual pages against the programs they describe. One case per run:
#   manual_pages_test.sh CASE LCDSIM VARIABLES PAGES_DIR VERSION LCDSIM_RUN
# VARIABLES is a program that prints the library's settings, one name a line.
# PAGES_DIR holds the pages as built (testlcd.1, lcdsim.1, lcdsim-run.1, libmorvane.3).
set -euo pipefail
here=$(dirname "$0")
case_name=$1 lcdsim=$2 variables_program=$3 pages=$4 version=$5 lcdsim_run=$6
# shellcheck source=tests/e2e/prologue.sh
source "$here/../e2e/prologue.sh"
# lcdsim as from a terminal without any display.
headless() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$lcdsim" "$@"; }
# The lines of a page's section, from its .SH heading to the next.
section() { awk -v name="$2" '/^\.SH / { inside = ($0 == ".SH " name) } inside' "$1"; }
# The tags of a section's items: each line that follows a .TP.
item_tags() { section "$@" | awk 'tagged { print } { tagged = ($0 == ".TP") }'; }

case $case_name in
renders_cleanly)
    for page in testlcd.1 lcdsim.1 lcdsim-run.1 libmorvane.3; do
        warnings=$(groff -man -ww -z -Tutf8 "$pages/$page" 2>&1)
        [ -z "$warnings" ] || fail "$page: $warnings"
        for heading in NAME SYNOPSIS DESCRIPTION "SEE ALSO"; do
            grep -qx ".SH \"*$heading\"*" "$pages/$page" || fail "$page: no $heading"
        done
    done
    ;;
lcdsim_options_documented)
    help=$(headless --help) || fail "lcdsim --help failed"
    options=$(grep -oE -- '--[a-z][a-z-]*' <<<"$help" | sort -u)
    [ -n "$options" ] || fail "no options in: $help"
    documented=$(item_tags "$pages/lcdsim.1" OPTIONS)
    for option in $options; do
        grep -qF -- "${option//-/\\-}" <<<"$documented" || fail "lcdsim.1 lacks $option"
    done
    ;;
lcdsim_run_options_documented)
    help=$("$lcdsim_run" --help) || fail "lcdsim-run --help failed"
    options=$(grep -oE -- '--[a-z][a-z-]*' <<<"$help" | sort -u)
    [ -n "$options" ] || fail "no options in: $help"
    documented=$(item_tags "$pages/lcdsim-run.1" OPTIONS)
    for option in $options; do
        grep -qF -- "${option//-/\\-}" <<<"$documented" || fail "lcdsim-run.1 lacks $option"
    done
    # And every adapter kind it offers.
    for kind in $(grep -oE '^    [a-z0-9-]+ ' <<<"$help"); do
        grep -qE "^\.BR? ${kind//-/\\\\-}( |$)" <<<"$documented" || fail "lcdsim-run.1 lacks --bus N:$kind"
    done
    ;;
library_variables_documented)
    variables=$("$variables_program") || fail "$variables_program failed"
    [ -n "$variables" ] || fail "no MORVANE_ variables from $variables_program"
    documented=$(item_tags "$pages/libmorvane.3" ENVIRONMENT)
    for variable in $variables; do
        grep -qx "\.B $variable" <<<"$documented" || fail "libmorvane.3 lacks $variable"
    done
    ;;
library_lines_in_readme)
    # README's table of the library's lines lists the page's, in its order.
    lines=$here/library_lines.py
    diff -u <("$lines" page "$pages/libmorvane.3") <("$lines" readme "$here/../../README.md") ||
        fail "README's lines (+) are not libmorvane.3's (-)"
    ;;
lcdsim_version)
    [ "$(headless --version)" = "lcdsim $version" ] || fail "lcdsim --version: $(headless --version)"
    grep -q "^\.TH LCDSIM 1 .*\"testlcd $version\"" "$pages/lcdsim.1" || fail "lcdsim.1: $(head -1 "$pages/lcdsim.1")"
    ;;
lcdsim_run_version)
    [ "$("$lcdsim_run" --version)" = "lcdsim-run $version" ] ||
        fail "lcdsim-run --version: $("$lcdsim_run" --version)"
    grep -q "^\.TH LCDSIM-RUN 1 .*\"testlcd $version\"" "$pages/lcdsim-run.1" ||
        fail "lcdsim-run.1: $(head -1 "$pages/lcdsim-run.1")"
    ;;
*)
    echo "unknown case $case_name"
    exit 2
    ;;
esac
echo "ok: $case_name"

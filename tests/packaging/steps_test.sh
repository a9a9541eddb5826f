#!/usr/bin/env bash
# scripts/steps.sh, as the packaging scripts use it: a step that fails midway
# says what, once, and (in a private mount namespace) nothing the script started
# outlives it. One case per run:
#   steps_test.sh CASE SOURCE_DIR
set -euo pipefail
case_name=$1 source=$2
# shellcheck source=tests/e2e/prologue.sh
source "$(dirname "$0")/../e2e/prologue.sh"

# Runs a script of BODY's lines after set -euo pipefail and steps.sh; its output
# and exit status go to $work/said and $work/status.
run_fixture() {
    {
        echo '#!/usr/bin/env bash'
        echo 'set -euo pipefail'
        echo "source '$source/scripts/steps.sh'"
        cat
    } >"$work/fixture.sh"
    chmod +x "$work/fixture.sh"
    local status=0
    "${namespace[@]}" "$work/fixture.sh" >"$work/said" 2>&1 || status=$?
    echo "$status" >"$work/status"
}
namespace=()

case $case_name in
says_what_failed)
    # Each row: the fixture's lines (\n between them), @, what it must say.
    while IFS='@' read -r body said; do
        printf '%b\n' "$body" | run_fixture
        [ "$(cat "$work/status")" != 0 ] || fail "$body: ended well"
        [ "$(cat "$work/said")" = "$said" ] || fail "$body:"$'\n'"said: $(cat "$work/said")"$'\n'"not:  $said"
    done <<'ROWS'
true\nfalse\necho not reached@FAIL: fixture.sh:5: false (exit status 1)
step() { ls /nonexistent 2>/dev/null; }\nstep@FAIL: fixture.sh:4: ls /nonexistent 2> /dev/null (exit status 2)
(\n  reports_failures\n  true\n  false\n)\necho not reached@FAIL: fixture.sh:7: false (exit status 1)
version=$(grep -h nothing-such /dev/null)@FAIL: fixture.sh:4: version=$(grep -h nothing-such /dev/null) (exit status 1)
(reports_failures; fail "lcdsim did not start")@FAIL: lcdsim did not start
(cd / && false)@FAIL: fixture.sh:4: ( cd / && false ) (exit status 1)
ROWS
    ;;
background_children_end)
    # A failure midway, with children started in every way a test starts them: in
    # a PID namespace of the script's own, none outlives it.
    namespace=(unshare --pid --fork --mount-proc)
    [ "$(id -u)" -eq 0 ] || namespace=(unshare --user --map-root-user --pid --fork --mount-proc)
    "${namespace[@]}" true 2>/dev/null || { echo "skipped: no PID namespace"; exit 77; }
    mark=$RANDOM$RANDOM
    run_fixture <<EOF2
trap end_sandbox_processes EXIT
sleep 300.$mark &
( sleep 301.$mark & )
setsid sleep 302.$mark &
bash -c 'trap "" TERM; sleep 303.$mark; true' &
bash -c 'trap "echo asked >$work/asked; exit" TERM; sleep 304.$mark & wait' &
sleep 0.3
false
EOF2
    [ "$(cat "$work/said")" = "FAIL: fixture.sh:11: false (exit status 1)" ] ||
        fail "said: $(cat "$work/said")"
    [ -f "$work/asked" ] || fail "the children were not asked to end"
    left=$(pgrep -f "sleep 30[0-3]\.$mark" || true)
    [ -z "$left" ] || { kill $left; fail "left running: $(ps -o args= -p "${left//$'\n'/,}")"; }
    # Where the script is not the namespace's first process, nothing is ended: not
    # every process there is its own. (Tried in a namespace all the same.)
    namespace+=(bash -c 'bash "$0"; true')
    run_fixture <<EOF2
sleep 30 &
end_sandbox_processes
kill -0 \$! && echo "still running"
kill \$!
EOF2
    [ "$(cat "$work/said")" = "still running" ] || fail "as the second process: $(cat "$work/said")"
    ;;
*)
    echo "unknown case $case_name"
    exit 2
    ;;
esac
echo "ok: $case_name"

# Sourced: starts a private Xvfb for this script and stops it on exit.
# Sets DISPLAY, and has Qt use that server whatever session the caller is in;
# $work is a scratch directory removed on exit.
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/wait.sh"
work=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 "${XVFB_SCREEN:-800x600x24}" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
wait_until 5 test -s "$work/display" || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$(cat "$work/display")"
export QT_QPA_PLATFORM=xcb XDG_SESSION_TYPE=x11
unset WAYLAND_DISPLAY

# shellcheck shell=bash
# Sourced by the Windows tests' scripts: wine_session WINE PREFIX readies the
# private prefix PREFIX (made on first use, WINEARCH from the loader's name,
# with Wine's own fonts, "MS Sans Serif" among them: without them it comes out
# as Liberation Sans), starts a private Xvfb, exports DISPLAY and the settings
# every Wine start takes: no debugger dialog on a crash, no Wine chatter. The
# Xvfb ends with the script (end_wine_session, from the script's EXIT trap).
wine_session_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=scripts/wait.sh
source "$wine_session_dir/../../scripts/wait.sh"

wine_session() {
    wine=$1
    local prefix=$2 arch=win32
    case $(basename "$wine") in *64*) arch=win64 ;; esac
    export WINEPREFIX=$prefix WINEARCH=$arch WINEDEBUG=-all
    export WINEDLLOVERRIDES="winedbg.exe=d;mscoree,mshtml="
    if [ ! -f "$prefix/.ready" ]; then  # one test makes it; the others wait
        mkdir -p "$(dirname "$prefix")"
        (
            flock 9
            if [ ! -f "$prefix/.ready" ]; then
                rm -rf "$prefix"
                "$wine" wineboot -i >/dev/null 2>&1 || true
                [ -d "$prefix/drive_c/windows/system32" ] || exit 1
                mkdir -p "$prefix/drive_c/windows/Fonts"
                cp /usr/share/wine/fonts/* "$prefix/drive_c/windows/Fonts/"
                touch "$prefix/.ready"
            fi
        ) 9>"$prefix.lock" || { echo "wine_session: $wine could not make $prefix"; return 2; }
    fi
    _xvfb_log=$(mktemp)
    Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp >"$_xvfb_log" 2>/dev/null &
    _xvfb=$!
    wait_until 10 test -s "$_xvfb_log" || { echo "wine_session: Xvfb did not start"; return 2; }
    export DISPLAY=:$(head -n 1 "$_xvfb_log")
}

end_wine_session() {
    [ -z "${_xvfb-}" ] || { kill "$_xvfb" 2>/dev/null || true; wait "$_xvfb" 2>/dev/null || true; }
    rm -f "${_xvfb_log-}"
    _xvfb=
}

# A Unix path as the Windows programs take it (Wine's Z: is /).
windows_path() { echo "Z:$1"; }

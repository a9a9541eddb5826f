# shellcheck shell=bash disable=SC2034  # no_desktop_text is for the scripts that source this
# Sourced: whether the windows of lcdsim and testlcd can open here, and what to
# do when they cannot, said before anything is installed or built.
#
# has_desktop_session: an X display (DISPLAY), a Wayland one (WAYLAND_DISPLAY),
# or QT_QPA_PLATFORM naming a platform that needs neither (eglfs, linuxfb, vnc,
# offscreen; the variable may list several, "a;b", each with ":options").
has_desktop_session() {
    [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] || return 0
    local platform platforms
    IFS=';' read -ra platforms <<<"${QT_QPA_PLATFORM:-}"
    for platform in "${platforms[@]}"; do
        case ${platform%%:*} in
        eglfs | linuxfb | vnc | offscreen) return 0 ;;
        esac
    done
    return 1
}

# The one line said without one, what to do in it.
no_desktop_text="no desktop session (DISPLAY and WAYLAND_DISPLAY are unset), and the windows \
of testlcd and lcdsim need one: log in with ssh -X to show them on your own desktop, or run \
under a virtual X server (xvfb-run scripts/run.sh); lcdsim alone shows the glass as text with \
build/bin/lcdsim --no-window --dump"

# Sourced: need_packages PACKAGE... installs, through apt-get, those of the named
# Debian packages that are not installed yet (with sudo when not root).
need_packages() {
    local missing=() package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$package")
    done
    ((${#missing[@]})) || return 0
    echo "Installing: ${missing[*]}" >&2
    local as_root=()
    [ "$(id -u)" -eq 0 ] || as_root=(sudo)
    "${as_root[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq "${missing[@]}" >&2
}

# What the build and every test need.
test_packages=(
    cmake g++ make
    qt6-base-dev qt6-base-dev-tools libgl-dev libx11-dev fonts-dejavu-core
    libgtest-dev libgmock-dev
    xvfb xauth xdotool locales groff-base python3
    libumockdev-dev umockdev i2c-tools python3-smbus
)

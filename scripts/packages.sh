# shellcheck shell=bash disable=SC2034  # the lists are for the scripts that source this
# Sourced: need_packages PACKAGE... installs, through apt-get, those of the named
# Debian packages that are not installed yet (with sudo when not root; without
# sudo it says what root is to install, and fails), and
# fails rather than remove an installed one. missing_packages PACKAGE... prints
# those not installed; a name without :ARCH means this machine's own (or one for
# every architecture), not another architecture's copy.
missing_packages() {
    local package own
    own=$(dpkg --print-architecture)
    for package in "$@"; do
        case "$package" in
        *:*) ;;
        *) package="$package:$own" ;;
        esac
        dpkg-query -W -f='${Package}:${Architecture} ${Status}\n' "${package%:*}" 2>/dev/null |
            grep -Fqx -e "$package install ok installed" -e "${package%:*}:all install ok installed" ||
            echo "${package%:"$own"}"
    done
}
need_packages() {
    local missing
    mapfile -t missing < <(missing_packages "$@")
    ((${#missing[@]})) || return 0
    local as_root=()
    if [ "$(id -u)" -ne 0 ]; then
        # Debian installed with a root password has no sudo: root installs them.
        if ! command -v sudo >/dev/null; then
            echo "Missing packages, and no sudo to install them: run as root" \
                "su -c 'apt-get update && apt-get install --no-remove ${missing[*]}'," \
                "then this again" >&2
            return 1
        fi
        as_root=(sudo)
    fi
    echo "Installing: ${missing[*]}" >&2
    "${as_root[@]}" apt-get update -qq
    # Never at the cost of another package: apt stops rather than remove one.
    DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-remove "${missing[@]}" >&2
}

# Every script's packages, here and nowhere else.
# What the build needs: the programs (lcdsim-run on umockdev), the library and the
# tests' programs.
build_packages=(
    cmake g++ make
    qt6-base-dev qt6-base-dev-tools libgl-dev libx11-dev
    libgtest-dev libgmock-dev
    libumockdev-dev umockdev
)
# What run.sh needs to build and show its two windows.
run_packages=("${build_packages[@]}" fonts-dejavu-core)
# The Qt-free tree and its tests (test.sh --without-qt).
qt_free_packages=(cmake g++ make libgtest-dev libgmock-dev)
# What the build and every test need (setup.sh).
test_packages=(
    "${build_packages[@]}"
    fonts-dejavu-core xvfb xauth xdotool locales groff-base man-db python3
    i2c-tools python3-smbus
)
# Making the Debian packages and checking them (package.sh), then trying them
# installed (package.sh --test).
deb_packages=("${build_packages[@]}" dpkg-dev file binutils lintian)
installed_test_packages=(xvfb xdotool pkgconf gcc man-db desktop-file-utils appstream)
# The whole suite with AddressSanitizer and UBSan (sanitize.sh).
sanitizer_packages=("${test_packages[@]}" libasan8 libubsan1)
# libFuzzer on lcdsim's packet side (fuzz.sh).
fuzz_packages=(cmake make clang libclang-rt-14-dev)
# The arm64 cross build and its tests under qemu-user (cross-arm64.sh); the
# target's libraries as multiarch packages, Qt's apart.
arm64_packages=(
    cmake make g++-aarch64-linux-gnu qemu-user
    libc6:arm64 libstdc++6:arm64 libgtest-dev:arm64 libgmock-dev:arm64
)
# lcdsim-run takes the build machine's umockdev header (libumockdev-dev cannot
# sit beside the target's) with the target's library.
arm64_qt_packages=(
    qt6-base-dev:arm64 libgl-dev:arm64 libx11-dev:arm64
    libumockdev0:arm64 libglib2.0-dev:arm64 libumockdev-dev
)
# Morvane.dll and its zip for 32-bit Windows (windows.sh).
windows_packages=(cmake make g++-mingw-w64-i686-posix binutils-mingw-w64-i686 zip libgtest-dev)
# The Windows tests under Wine (test.sh --windows): the 32-bit Wine, and, for a
# kernel that cannot run 32-bit programs, the 64-bit Wine and compiler.
windows_test_packages=(
    "${windows_packages[@]}" wine wine32:i386 wine64 g++-mingw-w64-x86-64-posix
    binutils-mingw-w64-x86-64 fonts-wine
)
# wine32 is an i386 package: dpkg must know that architecture first.
need_i386() {
    dpkg --print-foreign-architectures | grep -qx i386 && return 0
    local as_root=()
    [ "$(id -u)" -eq 0 ] || as_root=(sudo)
    "${as_root[@]}" dpkg --add-architecture i386
}
# The README's screenshot (screenshot.sh).
screenshot_packages=(imagemagick openbox x11-utils locales)

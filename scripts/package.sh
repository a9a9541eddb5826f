#!/usr/bin/env bash
# Builds the Debian packages libmorvane1, libmorvane-dev, testlcd, lcdsim and
# morvane-tools with CPack, in a tree of their own configured for /usr, checks them
# with lintian, and leaves the five .deb files in that tree.
#   scripts/package.sh [--arch ARCH] [--test]
#     --arch ARCH  packages for another Debian architecture (arm64), built in
#                  build-ARCH-pkg/ with cmake/toolchain-ARCH.cmake; otherwise build-pkg/
#     --test       then installs them into a throwaway root and tries them there
#                  (tests/packaging/package_test.sh; needs root)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/steps.sh"

usage() { sed -n '2,9s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"; }
host_arch=$(dpkg --print-architecture)
arch=$host_arch
run_test=false
while (($#)); do
    case $1 in
    --arch) arch=${2:?--arch needs an architecture}; shift 2 ;;
    --test) run_test=true; shift ;;
    -h | --help) usage; exit 0 ;;
    *) usage >&2; exit 2 ;;
    esac
done

source "$root/scripts/packages.sh"
need_packages "${deb_packages[@]}"

configure=(-DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_BUILD_TYPE=None
    -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON)
if [ "$arch" = "$host_arch" ]; then
    build=$root/build-pkg
else
    build=$root/build-$arch-pkg
    toolchain=$root/cmake/toolchain-$arch.cmake
    [ -f "$toolchain" ] || { echo "package.sh: no $toolchain for --arch $arch" >&2; exit 2; }
    configure+=(-DCMAKE_TOOLCHAIN_FILE="$toolchain")
    $run_test && { echo "package.sh: --test runs only the packages of this machine ($host_arch)" >&2; exit 2; }
fi
multiarch=$(dpkg-architecture -a"$arch" -qDEB_HOST_MULTIARCH 2>/dev/null)
configure+=(-DCMAKE_INSTALL_LIBDIR:PATH="lib/$multiarch")  # typed: kept relative

# Debian's own compiler and linker flags for the architecture (hardening among them);
# CMake does not read CPPFLAGS, so they go with the compiler flags, as debhelper does.
export DEB_HOST_ARCH=$arch
eval "$(dpkg-buildflags --export=sh)"
export CFLAGS="$CFLAGS $CPPFLAGS" CXXFLAGS="$CXXFLAGS $CPPFLAGS"

cmake -S "$root" -B "$build" "${configure[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)" --target testlcd lcdsim lcdsim-run morvane morvane-probe packaging_files \
    library_package
rm -f "$build"/*.deb
# CPack says "Generating dependency list" for each package, on stderr: only
# what else it says is shown.
if ! (cd "$build" && cpack -G DEB -D CPACK_DEBIAN_PACKAGE_ARCHITECTURE="$arch" >/dev/null \
    2>"$build/cpack.err"); then
    cat "$build/cpack.err"
    fail "cpack could not make the packages"
fi
grep -v '^CPackDeb: - Generating dependency list$' "$build/cpack.err" >&2 || true

# Errors fail the build; the warnings left are explained in README.
lintian --fail-on error "$build"/*.deb
ls "$build"/*.deb

if $run_test; then
    need_packages "${installed_test_packages[@]}"
    "$root/tests/packaging/package_test.sh" "$build" "$root" || exit $?  # it says what failed
fi

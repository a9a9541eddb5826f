#!/usr/bin/env bash
# The four Debian packages in BUILD_DIR, as made by scripts/package.sh: what they
# hold and declare, then (installed_test.sh) what they do once installed into a
# throwaway root: private mount and PID namespaces, whose /usr, /etc and /var are
# overlays dropped at the end, so that the machine itself never has them
# installed, and where nothing the test starts outlives it.
#   package_test.sh BUILD_DIR SOURCE_DIR          (as root)
set -euo pipefail
build=$(cd "$1" && pwd) source=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source "$source/scripts/steps.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
version=$(dpkg-parsechangelog -l "$source/packaging/changelog" -S Version)

deb() { echo "$build/${1}_${version}_$(dpkg --print-architecture).deb"; }
field() { dpkg-deb -f "$(deb "$1")" "$2"; }

packages=(libmorvane1 libmorvane-dev testlcd lcdsim morvane-tools)
for package in "${packages[@]}"; do
    [ -f "$(deb "$package")" ] || fail "no $(deb "$package")"
    # Every file (not folder) the package holds, and nothing else.
    dpkg-deb --fsys-tarfile "$(deb "$package")" | tar -t | grep -v '/$' | sed 's|^\./|/|' |
        sort >"$work/$package.files"
    sed "s|@MULTIARCH@|$multiarch|" "$here/files/$package.list" | sort >"$work/$package.expected"
    diff -u "$work/$package.expected" "$work/$package.files" || fail "$package: files differ"
    dpkg-deb -x "$(deb "$package")" "$work/root"
done

# What the packages declare: dependencies found in the binaries, the library's by
# its symbols file; the development files tied to the very same library.
[[ $(field testlcd Depends) == *"libmorvane1 (>= $version)"* ]] || fail "testlcd: $(field testlcd Depends)"
[[ $(field testlcd Depends) == *libqt6widgets6* ]] || fail "testlcd: $(field testlcd Depends)"
[[ $(field lcdsim Depends) == *libqt6widgets6* ]] || fail "lcdsim: $(field lcdsim Depends)"
[[ $(field lcdsim Depends) == *libumockdev0* ]] || fail "lcdsim: $(field lcdsim Depends)"
[[ $(field lcdsim Depends) =~ (^|, )umockdev(,|$) ]] || fail "lcdsim: $(field lcdsim Depends)"
[ "$(field testlcd Recommends)" = "i2c-tools, lcdsim" ] || fail "testlcd: $(field testlcd Recommends)"
[ "$(field libmorvane-dev Depends)" = "libmorvane1 (= $version)" ] ||
    fail "libmorvane-dev: $(field libmorvane-dev Depends)"

# The symbols file names exactly what the library exports.
library=$work/root/usr/lib/$multiarch/libmorvane.so.1
dpkg-deb -e "$(deb libmorvane1)" "$work/control"
exported=$(nm -D --defined-only "$library" | awk '{ print $3 }' | sort)
listed=$(awk '/^ [A-Z]/ { sub(/@.*/, "", $1); print $1 }' "$work/control/symbols" | sort)
[ "$exported" = "$listed" ] || fail "exported: $exported; symbols file: $listed"

# Installed, the program finds the library by the system's rules: no run path of its
# own, and still bound at load.
dynamic=$(readelf -d "$work/root/usr/bin/testlcd")
grep -qE 'RUNPATH|RPATH' <<<"$dynamic" && fail "testlcd has a run path: $(grep PATH <<<"$dynamic")"
grep -q BIND_NOW <<<"$dynamic" || fail "testlcd is not bound at load"

# Desktop entries and metainfo validate, as installed, the icons where they point.
desktop-file-validate "$work/root/usr/share/applications/"*.desktop || fail "desktop entries"
appstreamcli validate-tree --no-net "$work/root" >"$work/appstream" ||
    fail "appstream: $(cat "$work/appstream")"

# One version everywhere: the changelog, the packages and the metainfo's latest release.
for package in "${packages[@]}"; do
    [ "$(field "$package" Version)" = "$version" ] || fail "$package: $(field "$package" Version)"
done
for metainfo in "$work/root/usr/share/metainfo/"*.xml; do
    latest=$(grep -m1 -o '<release version="[^"]*"' "$metainfo")
    [ "$latest" = "<release version=\"$version\"" ] || fail "$metainfo: latest $latest"
done

# Installed in a throwaway root, where every process the test starts ends with
# it; installed_test.sh says what failed there.
unshare --mount --propagation private --pid --fork --mount-proc \
    "$here/installed_test.sh" "$build" "$source" "$version" "$(readlink /proc/self/ns/mnt)" ||
    exit $?
echo "ok: packages"

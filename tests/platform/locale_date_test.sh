#!/usr/bin/env bash
# The clock's date and time text against what `date +%x` and `date +%X` print,
# in locales built here with localedef into a temporary LOCPATH; nothing on the
# machine changes.   locale_date_test.sh PROBE
set -euo pipefail
probe=$1
locpath=$(mktemp -d)
trap 'rm -rf "$locpath"' EXIT
export LOCPATH=$locpath TZ=UTC
failed=0
# Times that show leading zeros, noon, midnight and the afternoon.
instants=(1720947930 1735689599 1735732800 1735689600 1735736400)
for name in C en_US en_GB fr_FR de_DE; do
    locale=$name
    if [ "$name" != C ]; then
        locale=$name.UTF-8
        localedef -i "$name" -f UTF-8 "$locpath/$locale" 2>/dev/null || true
        [ -d "$locpath/$locale" ] || { echo "FAIL: localedef could not build $locale"; exit 1; }
    fi
    for instant in "${instants[@]}"; do
        expected="$(LC_ALL=$locale date -d "@$instant" +%x) | $(LC_ALL=$locale date -d "@$instant" +%X)"
        actual=$(LC_ALL=$locale "$probe" "$instant")
        if [ "$expected" != "$actual" ]; then
            echo "FAIL $locale @$instant: date says '$expected', the clock '$actual'"
            failed=1
        fi
    done
    echo "$locale: $(LC_ALL=$locale "$probe" "${instants[0]}")"
done
exit $failed

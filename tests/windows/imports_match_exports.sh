#!/usr/bin/env bash
# What the program imports from Morvane.dll is exactly the five plain names, and
# the DLL exports each of them by that name:
#   imports_match_exports.sh OBJDUMP PROGRAM_EXE MORVANE_DLL
set -euo pipefail
objdump=$1 program=$2 dll=$3
five="LCD_Cls
LCD_Curseur
LCD_Init
LCD_Pos
LCD_Print"
# objdump -p lists each imported DLL ("DLL Name: X"), then its names, up to a blank line.
imports=$("$objdump" -p "$program" |
    awk '/DLL Name:/ { inside = ($3 == "Morvane.dll") ; next }
         inside && NF == 0 { inside = 0 }
         inside && $1 ~ /^[0-9a-f]+$/ && NF >= 3 { print $3 }' | sort)
# The export table's names, after "[Ordinal/Name Pointer] Table".
exports=$("$objdump" -p "$dll" |
    awk '/Ordinal\/Name Pointer/ { inside = 1; next }
         inside && NF == 0 { inside = 0 }  # read to the end: objdump must not die of SIGPIPE
         inside { print $NF }' | sort)
failed=0
[ "$imports" = "$five" ] || { echo "FAIL: $program imports from Morvane.dll:"; echo "$imports"; failed=1; }
[ "$exports" = "$five" ] || { echo "FAIL: $dll exports:"; echo "$exports"; failed=1; }
missing=$(comm -23 <(echo "$imports") <(echo "$exports"))
[ -z "$missing" ] || { echo "FAIL: imported but not exported: $missing"; failed=1; }
# Nothing but Windows' own DLLs beside it: the compiler's runtime is linked in.
others=$("$objdump" -p "$program" | awk '/DLL Name:/ { print $3 }' |
    grep -vixE 'Morvane.dll|kernel32.dll|user32.dll|gdi32.dll|msvcrt.dll' || true)
[ -z "$others" ] || { echo "FAIL: $program needs other DLLs: $others"; failed=1; }
[ "$failed" -eq 0 ] && echo "PASS: $(echo "$imports" | tr '\n' ' ')"
exit "$failed"

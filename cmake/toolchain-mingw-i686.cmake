# Cross-building for 32-bit Windows on a Debian host: Morvane.dll and
# TestLCD.exe as shipped (scripts/windows.sh).
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-i686.cmake
set(CMAKE_SYSTEM_PROCESSOR i686)
set(TESTLCD_MINGW_TRIPLET i686-w64-mingw32)
set(TESTLCD_WINE /usr/lib/wine/wine)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)

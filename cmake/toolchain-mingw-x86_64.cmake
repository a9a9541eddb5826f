# The same tree for 64-bit Windows, for the tests alone: on a machine whose
# kernel cannot run 32-bit programs, Wine runs only 64-bit ones, and
# scripts/test.sh --windows runs the Windows tests there. What is shipped is the
# 32-bit build.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TESTLCD_MINGW_TRIPLET x86_64-w64-mingw32)
set(TESTLCD_WINE /usr/lib/wine/wine64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)

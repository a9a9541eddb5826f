# What both Windows toolchain files share: mingw-w64's g++ in its posix thread
# model (g++-mingw-w64-*-posix: GCC 12's win32 model has no std::thread), the
# runtime linked in, the programs run under Wine for the tests.
#   TESTLCD_MINGW_TRIPLET  i686-w64-mingw32 or x86_64-w64-mingw32
#   TESTLCD_WINE           the Wine loader for that architecture
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${TESTLCD_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TESTLCD_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TESTLCD_MINGW_TRIPLET}-windres)
set(CMAKE_DLLTOOL ${TESTLCD_MINGW_TRIPLET}-dlltool)
set(CMAKE_OBJDUMP ${TESTLCD_MINGW_TRIPLET}-objdump)

set(CMAKE_FIND_ROOT_PATH /usr/${TESTLCD_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Nothing beside Windows' own DLLs: the compiler's runtime and winpthread are
# linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Tests run the programs under Wine (scripts/test.sh --windows sets up its
# prefix); the build itself needs no Wine.
if(EXISTS ${TESTLCD_WINE})
    set(CMAKE_CROSSCOMPILING_EMULATOR ${TESTLCD_WINE})
endif()

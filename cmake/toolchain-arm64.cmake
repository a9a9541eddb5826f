# Cross-building for 64-bit Arm Linux on a Debian host, with Debian's cross
# compiler (g++-aarch64-linux-gnu) and the target's libraries installed as
# multiarch packages (PACKAGE:arm64, under /usr/lib/aarch64-linux-gnu).
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-arm64.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# Libraries and packages are the target's (the multiarch directory above, chosen
# by CMAKE_LIBRARY_ARCHITECTURE); programs run during the build are the host's.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
# pkg-config looks in the target's folders only: the build machine's .pc files
# name its own libraries.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# Tests and test discovery run the target's programs under qemu-user, with the
# target's own loader and libraries (libc6:arm64, libstdc++6:arm64). Not the cross
# toolchain's copies through qemu's -L: once an arm64 libc is installed, their
# loader finds it through the host's ld.so.cache, mixes two releases of glibc,
# and programs hang.
find_program(TESTLCD_QEMU_AARCH64 qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${TESTLCD_QEMU_AARCH64})

# Qt needs no QT_HOST_PATH here: Debian's qt6-base-dev:arm64 names its build
# tools (moc, uic) under /usr/lib/qt6/libexec, where the host's own
# qt6-base-dev-tools has them.

# What the packages are for, rather than the machine that makes them.
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)

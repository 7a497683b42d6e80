# Cross build for the box's CPU, 32-bit MIPS little-endian, with Debian's cross compiler.
# The mipsel Qt comes from Debian's packages unpacked into a sysroot folder, which
# scripts/mipsel.sh makes; tests run under qemu-user through CTest.
#
#   cmake --preset mipsel        (CMakePresets.json), or by hand:
#   cmake -S . -B build-mipsel -DCMAKE_TOOLCHAIN_FILE=cmake/mipsel-linux-gnu.cmake \
#         [-DKORVEL_MIPSEL_SYSROOT=DIR]

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR mips)
set(CMAKE_LIBRARY_ARCHITECTURE mipsel-linux-gnu)

set(KORVEL_MIPSEL_SYSROOT "${CMAKE_CURRENT_LIST_DIR}/../build-mipsel/sysroot"
    CACHE PATH "Unpacked Debian mipsel packages (Qt, QtWebKit, libc, libstdc++)")
get_filename_component(KORVEL_MIPSEL_SYSROOT "${KORVEL_MIPSEL_SYSROOT}" ABSOLUTE)
# The checks CMake compiles for itself read this file again and need the same sysroot.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KORVEL_MIPSEL_SYSROOT)

set(CMAKE_C_COMPILER mipsel-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER mipsel-linux-gnu-g++)
set(CMAKE_SYSROOT "${KORVEL_MIPSEL_SYSROOT}")

# Libraries, headers and packages from the sysroot only; programs (moc, rcc) from the machine.
set(CMAKE_FIND_ROOT_PATH "${KORVEL_MIPSEL_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Qt's package files name moc, rcc and uic under the sysroot's usr/lib/qt5/bin, where
# the sysroot links the machine's own tools of the same Qt version.
set(Qt5_DIR "${KORVEL_MIPSEL_SYSROOT}/usr/lib/mipsel-linux-gnu/cmake/Qt5" CACHE PATH "")

# Nothing here uses pkg-config; should anything ask, it sees the sysroot's files only.
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${KORVEL_MIPSEL_SYSROOT}")
set(ENV{PKG_CONFIG_LIBDIR}
    "${KORVEL_MIPSEL_SYSROOT}/usr/lib/mipsel-linux-gnu/pkgconfig:${KORVEL_MIPSEL_SYSROOT}/usr/share/pkgconfig")

# The sysroot's libqemufixes.so (built from qemu-mipsel-fixes.c beside this file) makes
# up for what qemu-user does otherwise than the box's kernel.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-mipsel -L "${KORVEL_MIPSEL_SYSROOT}"
    -E LD_PRELOAD=/usr/lib/mipsel-linux-gnu/libqemufixes.so)

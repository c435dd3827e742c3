# SPDX-License-Identifier: MIT
# Cross build for armhf (Debian's arm-linux-gnueabihf) with the tests run
# under qemu-user: make cross.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)
# The armhf libraries of the multiarch system, and nothing of the build machine's.
set(CMAKE_FIND_ROOT_PATH /usr/arm-linux-gnueabihf /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/arm-linux-gnueabihf/pkgconfig:/usr/share/pkgconfig)
# The programs run on the armhf C library of the multiarch system (libc6:armhf
# in /lib/arm-linux-gnueabihf), found by qemu-arm itself. (With -L and the
# cross compiler's own copy of the library, a fork()ed child dies at once.)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm)

# SPDX-License-Identifier: MIT
# Cross build for armhf (Debian's arm-linux-gnueabihf) with the tests run
# under qemu-user: make cross.
set(veskar_processor arm)
set(veskar_triplet arm-linux-gnueabihf)
set(veskar_libarch arm-linux-gnueabihf)
include(${CMAKE_CURRENT_LIST_DIR}/multiarch.cmake)
# The programs run on the armhf C library of the multiarch system (libc6:armhf
# in /lib/arm-linux-gnueabihf), found by qemu-arm itself. (With -L and the
# cross compiler's own copy of the library, a fork()ed child dies at once.)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm)

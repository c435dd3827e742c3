# SPDX-License-Identifier: MIT
# A cross build against the libraries of another architecture of Debian's
# multiarch system, for a toolchain file that sets veskar_processor, the
# compilers' prefix veskar_triplet and the library directory veskar_libarch.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${veskar_processor})
set(CMAKE_C_COMPILER ${veskar_triplet}-gcc)
set(CMAKE_CXX_COMPILER ${veskar_triplet}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${veskar_libarch})
# That architecture's libraries, and nothing of the build machine's.
set(CMAKE_FIND_ROOT_PATH /usr/${veskar_triplet} /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${veskar_libarch}/pkgconfig:/usr/share/pkgconfig)

# SPDX-License-Identifier: MIT
# Build for 32-bit x86 (Debian's i386) with the cross compiler and the i386
# libraries of the multiarch system; an x86-64 kernel runs the tests as they
# are: make i386.
set(veskar_processor i686)
set(veskar_triplet i686-linux-gnu)
set(veskar_libarch i386-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/multiarch.cmake)

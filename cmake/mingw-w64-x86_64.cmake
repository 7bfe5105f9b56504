# SPDX-License-Identifier: MIT
# Cross-building for 64-bit Windows with MinGW-w64 on Debian; the programs
# run under Wine (the emulator CTest puts in front of every test).
#
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(QUARVIK_MINGW_TRIPLET x86_64-w64-mingw32)
set(QUARVIK_MINGW_WINE setarch x86_64 -R /usr/lib/wine/wine64)
set(QUARVIK_MINGW_SHARED_FLAGS "")
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)

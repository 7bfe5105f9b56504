# SPDX-License-Identifier: MIT
# Cross-building for 32-bit Windows with MinGW-w64 on Debian; the programs
# run under 32-bit Wine (Debian's wine32, of the i386 architecture).
#
#   cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake
set(CMAKE_SYSTEM_PROCESSOR i686)
set(QUARVIK_MINGW_TRIPLET i686-w64-mingw32)
set(QUARVIK_MINGW_WINE setarch i386 -R /usr/lib/wine/wine)
# The entry points are exported by their plain names (no @n of __stdcall).
set(QUARVIK_MINGW_SHARED_FLAGS "-Wl,--kill-at")
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)

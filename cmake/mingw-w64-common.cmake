# SPDX-License-Identifier: MIT
# What the two MinGW-w64 toolchain files share; each sets
# QUARVIK_MINGW_TRIPLET and QUARVIK_MINGW_WINE (the emulator's command)
# before including it.
set(CMAKE_SYSTEM_NAME Windows)

# The posix thread model: the win32 one has no std::thread or std::mutex.
set(CMAKE_C_COMPILER ${QUARVIK_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUARVIK_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${QUARVIK_MINGW_TRIPLET}-windres)
set(QUARVIK_WIDL ${QUARVIK_MINGW_TRIPLET}-widl)

set(CMAKE_FIND_ROOT_PATH /usr/${QUARVIK_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Address-space randomisation off for Wine only: without it a start fails
# now and then ("failed to map the shared user data").
set(CMAKE_CROSSCOMPILING_EMULATOR ${QUARVIK_MINGW_WINE})

# A static runtime: the programs and the library need no MinGW DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static ${QUARVIK_MINGW_SHARED_FLAGS}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static ${QUARVIK_MINGW_SHARED_FLAGS}")

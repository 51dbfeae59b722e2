# 64-bit Windows programs with Debian's mingw-w64, run under Wine:
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(triplet x86_64-w64-mingw32)
# The posix thread model: std::thread and std::mutex work, as in the native build.
set(CMAKE_C_COMPILER ${triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${triplet}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# libstdc++, libgcc and winpthread linked in, so that Wine needs no DLLs of the compiler's.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# The 64-bit loader itself: Debian's `wine` script looks for the 32-bit one first and warns
# when it is missing.
find_program(VELABRIN_WINE64 NAMES wine64 HINTS /usr/lib/wine /usr/lib64/wine)
if(VELABRIN_WINE64)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${VELABRIN_WINE64})
endif()

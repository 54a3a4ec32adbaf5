# Cross build for 64-bit Windows with the MinGW-w64 compilers (Debian: g++-mingw-w64-x86-64).
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake
# The executables are linked statically, so they need no DLL beyond those of Windows itself.
# The cross build makes the tool only, unless -DPELMORY_BUILD_TESTS=ON asks for the tests too
# (as .ci/windows does): listing the tests runs them, under Wine where it is installed, and Wine
# makes a prefix of its own (in the home folder unless WINEPREFIX says otherwise).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PELMORY_MINGW_TRIPLE x86_64-w64-mingw32)
# The posix variant of the compilers has std::thread and std::mutex; prefer it where both exist.
find_program(CMAKE_C_COMPILER NAMES ${PELMORY_MINGW_TRIPLE}-gcc-posix ${PELMORY_MINGW_TRIPLE}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${PELMORY_MINGW_TRIPLE}-g++-posix ${PELMORY_MINGW_TRIPLE}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${PELMORY_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${PELMORY_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C++ runtime, libgcc and winpthreads go into each executable.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

if(NOT DEFINED PELMORY_BUILD_TESTS)
  set(PELMORY_BUILD_TESTS OFF CACHE BOOL "Build the test suite")
endif()

find_program(PELMORY_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(PELMORY_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PELMORY_WINE})
endif()

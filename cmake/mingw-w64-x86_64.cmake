# Cross build for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64-posix: the
# thread model that std::thread and std::mutex need). Executables are linked statically, so
# nothing but system DLLs has to lie beside them. The programs it builds run under Wine
# (CMakeLists.txt sets scripts/wine-run.sh as the emulator).
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TIDRO_MINGW_PREFIX x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${TIDRO_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TIDRO_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${TIDRO_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TIDRO_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

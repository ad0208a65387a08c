# Cross-build for 32-bit Windows with Debian's mingw-w64 (posix threads, so
# std::thread and std::mutex work). Everything is linked statically: the exe
# needs no libstdc++, libgcc or winpthread DLL beside it, only system DLLs.
#
#   cmake -S . -B build/win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(ZORPLIN_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${ZORPLIN_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZORPLIN_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${ZORPLIN_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ZORPLIN_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Unicode entry points and headers for Windows 7 and later.
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601 WINVER=0x0601)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Programs the build makes run under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)

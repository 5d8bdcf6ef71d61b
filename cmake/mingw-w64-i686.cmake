# Cross-compiles for 32-bit Windows with MinGW-w64 (posix thread model).
set(CMAKE_SYSTEM_PROCESSOR x86)
set(VUROZIZI3R_MINGW_PREFIX i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
# Tests of the Windows build run under Wine (its 32-bit side, wine32:i386).
set(CMAKE_CROSSCOMPILING_EMULATOR wine)

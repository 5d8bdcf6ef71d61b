# Cross-compiles for 32-bit Windows with MinGW-w64 (posix thread model).
set(CMAKE_SYSTEM_PROCESSOR x86)
set(VUROZIZI3R_MINGW_PREFIX i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
# Only 64-bit Wine is installed here: the 32-bit programs are built, and the
# DLL's export table is checked, but nothing 32-bit is run.

# Cross-compiles for 32-bit Windows with MinGW-w64 (posix thread model).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(VUROZIZI3R_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${VUROZIZI3R_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VUROZIZI3R_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${VUROZIZI3R_MINGW_PREFIX}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${VUROZIZI3R_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Only 64-bit Wine is installed here: the 32-bit programs are built, and the
# DLL's export table is checked, but nothing 32-bit is run.

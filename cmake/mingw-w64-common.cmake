# Shared part of the MinGW-w64 toolchain files (posix thread model); the
# including file sets VUROZIZI3R_MINGW_PREFIX and CMAKE_SYSTEM_PROCESSOR.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${VUROZIZI3R_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VUROZIZI3R_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${VUROZIZI3R_MINGW_PREFIX}-windres)
# Libraries, headers and packages come from the MinGW root, never from the
# build machine's own folders, and from the prefixes a project names in
# CMAKE_PREFIX_PATH (Windows builds installed there, such as vurozizi3r's),
# which count as part of the target's root.
set(CMAKE_FIND_ROOT_PATH /usr/${VUROZIZI3R_MINGW_PREFIX} ${CMAKE_PREFIX_PATH})
if(DEFINED ENV{CMAKE_PREFIX_PATH})
  string(REPLACE ":" ";" environment_prefixes "$ENV{CMAKE_PREFIX_PATH}")
  list(APPEND CMAKE_FIND_ROOT_PATH ${environment_prefixes})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

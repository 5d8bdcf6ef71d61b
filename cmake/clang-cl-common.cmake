# Shared part of the clang-cl toolchain files: C and C++ for the Visual C++
# ABI (*-pc-windows-msvc), built on Linux with LLVM's clang-cl and lld-link
# against MinGW-w64's headers and import libraries, since the Windows SDK and
# the Visual C++ runtime are not there. The including file sets
# VUROZIZI3R_MSVC_TARGET, VUROZIZI3R_MINGW_PREFIX and CMAKE_SYSTEM_PROCESSOR.
#
# What that takes, and why:
#   -fgnuc-version=4.2.1  MinGW-w64's headers are written for GCC and test
#                         __GNUC__ (clang-cl defines none by default);
#   -D_X86_ (i686)        winnt.h picks the 32-bit definitions by it;
#   /GS-                  no buffer security checks: their cookie and
#                         handler live in the Visual C++ runtime;
#   /safeseh:no (i686)    MinGW-w64's import libraries carry no safe
#                         exception handler table;
#   a static library as the compiler check (CMAKE_TRY_COMPILE_TARGET_TYPE):
#                         a test program cannot link without that runtime;
#   ntdll's helpers       the functions the compiler calls that the Visual
#                         C++ runtime would hold: __chkstk (any function with
#                         more than 4 KB of locals calls it to touch the
#                         stack a page at a time, growing it past its guard
#                         page) and, on i686, the 64-bit division and
#                         remainder (_aulldiv, _alldiv, _aullrem, _allrem;
#                         clang multiplies inline). ntdll.dll exports them,
#                         on Windows and Wine alike, but MinGW-w64's
#                         libntdll.a leaves them out: llvm-dlltool writes an
#                         import library of just these into the build
#                         folder, and every program links it (a program
#                         imports only those it calls).
# A program of such a project has no C run-time start-up either: it names an
# entry point of its own (VUROZIZI3R_NO_C_RUNTIME tells its CMakeLists so)
# and calls Win32 functions only. With the Visual C++ tools on Windows none of
# this file is needed.
set(CMAKE_SYSTEM_NAME Windows)

file(GLOB _vurozizi3r_llvm_bins /usr/lib/llvm-*/bin)
find_program(VUROZIZI3R_CLANG_CL NAMES clang-cl PATHS ${_vurozizi3r_llvm_bins})
find_program(VUROZIZI3R_LLD_LINK NAMES lld-link PATHS ${_vurozizi3r_llvm_bins})
find_program(VUROZIZI3R_LLVM_LIB NAMES llvm-lib PATHS ${_vurozizi3r_llvm_bins})
find_program(VUROZIZI3R_LLVM_DLLTOOL NAMES llvm-dlltool PATHS ${_vurozizi3r_llvm_bins})
find_program(VUROZIZI3R_LLVM_RC NAMES llvm-rc PATHS ${_vurozizi3r_llvm_bins})
find_program(VUROZIZI3R_LLVM_MT NAMES llvm-mt PATHS ${_vurozizi3r_llvm_bins})
foreach(_vurozizi3r_tool CLANG_CL LLD_LINK LLVM_LIB LLVM_DLLTOOL)
  if(NOT VUROZIZI3R_${_vurozizi3r_tool})
    message(FATAL_ERROR "clang-cl toolchain: ${_vurozizi3r_tool} not found "
      "(Debian: apt-get install clang lld llvm)")
  endif()
endforeach()
set(CMAKE_C_COMPILER ${VUROZIZI3R_CLANG_CL})
set(CMAKE_CXX_COMPILER ${VUROZIZI3R_CLANG_CL})
set(CMAKE_LINKER ${VUROZIZI3R_LLD_LINK})
set(CMAKE_AR ${VUROZIZI3R_LLVM_LIB})
if(VUROZIZI3R_LLVM_RC)
  set(CMAKE_RC_COMPILER ${VUROZIZI3R_LLVM_RC})
endif()
if(VUROZIZI3R_LLVM_MT)
  set(CMAKE_MT ${VUROZIZI3R_LLVM_MT})
endif()

set(_vurozizi3r_mingw /usr/${VUROZIZI3R_MINGW_PREFIX})
set(_vurozizi3r_flags
  "--target=${VUROZIZI3R_MSVC_TARGET} -fgnuc-version=4.2.1 /GS- -imsvc ${_vurozizi3r_mingw}/include")
set(_vurozizi3r_link_flags "/nodefaultlib /manifest:no")
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "X86")
  string(APPEND _vurozizi3r_flags " -D_X86_")
  string(APPEND _vurozizi3r_link_flags " /safeseh:no")
endif()
set(CMAKE_C_FLAGS_INIT "${_vurozizi3r_flags}")
set(CMAKE_CXX_FLAGS_INIT "${_vurozizi3r_flags}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${_vurozizi3r_link_flags}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${_vurozizi3r_link_flags}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${_vurozizi3r_link_flags}")
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# The import library of ntdll's compiler helpers (see above).
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "X86")
  set(_vurozizi3r_machine i386)
  set(_vurozizi3r_helpers _chkstk _alldiv _aulldiv _allrem _aullrem)
else()
  set(_vurozizi3r_machine i386:x86-64)
  set(_vurozizi3r_helpers __chkstk)
endif()
set(_vurozizi3r_helpers_lib ${CMAKE_BINARY_DIR}/vurozizi3r_ntdll_helpers.lib)
string(REPLACE ";" "\n" _vurozizi3r_helpers "${_vurozizi3r_helpers}")
file(WRITE ${CMAKE_BINARY_DIR}/vurozizi3r_ntdll_helpers.def
  "LIBRARY ntdll.dll\nEXPORTS\n${_vurozizi3r_helpers}\n")
execute_process(
  COMMAND ${VUROZIZI3R_LLVM_DLLTOOL} -m ${_vurozizi3r_machine}
          -d ${CMAKE_BINARY_DIR}/vurozizi3r_ntdll_helpers.def
          -l ${_vurozizi3r_helpers_lib}
  RESULT_VARIABLE _vurozizi3r_dlltool_result)
if(NOT _vurozizi3r_dlltool_result EQUAL 0)
  message(FATAL_ERROR "clang-cl toolchain: llvm-dlltool could not write ${_vurozizi3r_helpers_lib}")
endif()

# The Win32 import libraries every program links, by path: MinGW-w64 names
# them libkernel32.a, not kernel32.lib, so lld-link would not find them by
# the Visual C++ names.
set(CMAKE_C_STANDARD_LIBRARIES
  "${_vurozizi3r_mingw}/lib/libkernel32.a ${_vurozizi3r_mingw}/lib/libuser32.a ${_vurozizi3r_mingw}/lib/libgdi32.a ${_vurozizi3r_helpers_lib}"
  CACHE STRING "Libraries linked by every C program")
set(CMAKE_CXX_STANDARD_LIBRARIES "${CMAKE_C_STANDARD_LIBRARIES}"
  CACHE STRING "Libraries linked by every C++ program")
set(VUROZIZI3R_NO_C_RUNTIME ON)

# Headers and libraries of the target come from MinGW-w64 and from the
# prefixes in CMAKE_PREFIX_PATH (such as an installed vurozizi3r), never
# from the build machine's own folders.
set(CMAKE_FIND_ROOT_PATH ${_vurozizi3r_mingw} ${CMAKE_PREFIX_PATH})
if(DEFINED ENV{CMAKE_PREFIX_PATH})
  string(REPLACE ":" ";" _vurozizi3r_environment_prefixes "$ENV{CMAKE_PREFIX_PATH}")
  list(APPEND CMAKE_FIND_ROOT_PATH ${_vurozizi3r_environment_prefixes})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Programs run under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)

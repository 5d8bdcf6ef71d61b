# Cross-compiles for 32-bit Windows with clang-cl for the Visual C++ ABI
# (i686-pc-windows-msvc); see clang-cl-common.cmake. Programs run under
# Wine's 32-bit side (wine32:i386).
set(CMAKE_SYSTEM_PROCESSOR X86)
set(VUROZIZI3R_MSVC_TARGET i686-pc-windows-msvc)
set(VUROZIZI3R_MINGW_PREFIX i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/clang-cl-common.cmake)

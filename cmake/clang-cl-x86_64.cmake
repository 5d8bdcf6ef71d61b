# Cross-compiles for 64-bit Windows with clang-cl for the Visual C++ ABI
# (x86_64-pc-windows-msvc); see clang-cl-common.cmake.
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(VUROZIZI3R_MSVC_TARGET x86_64-pc-windows-msvc)
set(VUROZIZI3R_MINGW_PREFIX x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/clang-cl-common.cmake)

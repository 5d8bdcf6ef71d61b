// The two platform types that cross the boundary: the window handle and the
// ARGB colour. On Windows they are the platform's own; elsewhere (the native
// test build) they are the library's stand-ins of the same widths.
#ifndef VUROZIZI3R_PLATFORM_TYPES_H_
#define VUROZIZI3R_PLATFORM_TYPES_H_

#if defined(_WIN32)
// The whole of <windows.h>: a host that includes this header first keeps
// every part of the Windows API.
#include <windows.h>
#ifndef D3DCOLOR_DEFINED
typedef DWORD D3DCOLOR;
#define D3DCOLOR_DEFINED
#endif
#else
#include <cstdint>
typedef std::uint32_t DWORD;
struct HWND__;  // NOLINT(bugprone-reserved-identifier): the platform's name
typedef HWND__* HWND;
#ifndef D3DCOLOR_DEFINED
typedef DWORD D3DCOLOR;
#define D3DCOLOR_DEFINED
#endif
#endif

#endif  // VUROZIZI3R_PLATFORM_TYPES_H_

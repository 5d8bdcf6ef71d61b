/* The few Win32 names the C scene host uses. A MinGW-w64 build takes them
 * from <windows.h>; a build for the Visual C++ ABI without its SDK (clang
 * --target=*-pc-windows-msvc, no C runtime) declares them here, in the
 * platform's own names and types, and links kernel32 and user32 through
 * MinGW-w64's import libraries. */
#ifndef VUROZIZI3R_TESTS_C_API_C_HOST_WIN32_SUBSET_H_
#define VUROZIZI3R_TESTS_C_API_C_HOST_WIN32_SUBSET_H_

#if !defined(_MSC_VER)
#include <windows.h>
#else

#include <stddef.h>
#include <stdint.h>

/* On 32-bit x86 a __stdcall function pops its own arguments, so an import or a window procedure
   declared without it would leave the stack pointer wrong; 64-bit targets ignore the keyword. */
#define WINAPI __stdcall
#define CALLBACK __stdcall
#define WIN32_IMPORT __declspec(dllimport)

typedef int BOOL;
/* long has 32 bits on Windows, also in 64-bit builds, which keeps DWORD at four bytes there. */
typedef unsigned long DWORD;
typedef unsigned int UINT;
typedef unsigned short ATOM;
/* Message parameters and results can carry pointers, so these three types take the pointer's
   width: 4 or 8 bytes. */
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef void* HANDLE;
/* Pointers to two different incomplete structs, so the compiler complains when an HWND and an
   HINSTANCE are swapped; the void* handles convert to each other silently. */
typedef struct HWND__* HWND;
typedef struct HINSTANCE__* HINSTANCE;
typedef HINSTANCE HMODULE;
typedef void* HICON;
typedef void* HCURSOR;
typedef void* HBRUSH;
typedef void* HMENU;
typedef const char* LPCSTR;
typedef char* LPSTR;
typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);

typedef struct tagPOINT {
  long x;
  long y;
} POINT;

/* PeekMessageA writes this struct and DispatchMessageA reads it, so the order and widths of the
   fields must match the system's. In a 64-bit build the fields up to pt end at byte 44, and
   lPrivate fills the four bytes up to 48. */
typedef struct tagMSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
  DWORD lPrivate;
} MSG;

typedef struct tagWNDCLASSA {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
} WNDCLASSA;

#define WS_POPUP 0x80000000L
#define WS_VISIBLE 0x10000000L
#define SW_SHOWNORMAL 1
#define PM_REMOVE 0x0001
#define WM_QUIT 0x0012
/* The cast wraps the negative number to an unsigned one: -11 becomes 4294967285, and -1 below
   becomes 4294967295. */
#define STD_OUTPUT_HANDLE ((DWORD)-11)
#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)

WIN32_IMPORT HMODULE WINAPI GetModuleHandleA(LPCSTR name);
WIN32_IMPORT HANDLE WINAPI GetStdHandle(DWORD which);
WIN32_IMPORT BOOL WINAPI WriteFile(HANDLE file, const void* bytes, DWORD count,
                                   DWORD* written, void* overlapped);
WIN32_IMPORT DWORD WINAPI GetFileAttributesA(LPCSTR path);
WIN32_IMPORT void WINAPI Sleep(DWORD milliseconds);
WIN32_IMPORT DWORD WINAPI GetTickCount(void);
WIN32_IMPORT LPSTR WINAPI GetCommandLineA(void);
WIN32_IMPORT DWORD WINAPI GetEnvironmentVariableA(LPCSTR name, LPSTR buffer,
                                                  DWORD size);
WIN32_IMPORT void WINAPI ExitProcess(UINT code);
WIN32_IMPORT HANDLE WINAPI GetProcessHeap(void);
/* A block goes back through HeapFree with the same heap handle it was allocated from. */
WIN32_IMPORT void* WINAPI HeapAlloc(HANDLE heap, DWORD flags, size_t bytes);
WIN32_IMPORT BOOL WINAPI HeapFree(HANDLE heap, DWORD flags, void* memory);

WIN32_IMPORT ATOM WINAPI RegisterClassA(const WNDCLASSA* window_class);
WIN32_IMPORT HWND WINAPI CreateWindowExA(DWORD ex_style, LPCSTR class_name,
                                         LPCSTR title, DWORD style, int x,
                                         int y, int width, int height,
                                         HWND parent, HMENU menu,
                                         HINSTANCE instance, void* param);
WIN32_IMPORT BOOL WINAPI DestroyWindow(HWND window);
WIN32_IMPORT BOOL WINAPI ShowWindow(HWND window, int command);
WIN32_IMPORT BOOL WINAPI UpdateWindow(HWND window);
WIN32_IMPORT LRESULT WINAPI DefWindowProcA(HWND window, UINT message,
                                           WPARAM wparam, LPARAM lparam);
WIN32_IMPORT BOOL WINAPI PeekMessageA(MSG* message, HWND window, UINT first,
                                      UINT last, UINT remove);
WIN32_IMPORT BOOL WINAPI TranslateMessage(const MSG* message);
WIN32_IMPORT LRESULT WINAPI DispatchMessageA(const MSG* message);

#endif /* _MSC_VER */

#endif /* VUROZIZI3R_TESTS_C_API_C_HOST_WIN32_SUBSET_H_ */

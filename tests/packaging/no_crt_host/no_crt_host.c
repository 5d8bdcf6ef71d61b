/* A console host without a C runtime, its own entry point and no C library
 * function: the code the compiler turns into calls of the Visual C++
 * runtime's helpers. A function with 64 KB of locals calls __chkstk, which
 * touches each of its pages in turn; on 32-bit x86 a 64-bit division or
 * remainder calls _aulldiv, _alldiv, _aullrem or _allrem; any floating point
 * needs the _fltused marker, which this file defines. Each result is checked
 * against a value worked out by hand, and the loaded vurozizi3r_c.dll must
 * answer vz_version(). Prints one line per check and exits 0 when all
 * passed. */
#include <windows.h>

#include <vurozizi3r/vurozizi3r_c.h>

/* The Visual C++ runtime defines it; the linker asks for it once any code
 * uses floating point. */
int _fltused = 0;

/* Read through volatile, so that no operation is done at compile time. */
static volatile unsigned long long unsigned_dividend = 0xFEDCBA9876543210ull;
static volatile unsigned long long unsigned_divisor = 1000000007ull;
static volatile long long signed_dividend = -0x0123456789ABCDEFll;
static volatile long long signed_divisor = 1000003;
static volatile long long whole = -123456789012ll;
static volatile double half = 0.5;

static int failures;

static void Say(const char* text) {
  DWORD written = 0, length = 0;
  while (text[length] != '\0') ++length;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, length, &written, NULL);
}

static void Check(int ok, const char* what) {
  Say(ok ? "ok   " : "FAIL ");
  Say(what);
  Say("\r\n");
  if (!ok) ++failures;
}

/* 64 KB of locals, more than 4 KB beyond the guard page of a stack that
 * grows page by page: the prologue calls __chkstk. Every byte is written and
 * read back. */
static unsigned LargeFrame(unsigned seed) {
  volatile unsigned char block[64 * 1024];
  unsigned sum = 0, i;
  for (i = 0; i < sizeof block; ++i) block[i] = (unsigned char)(seed + i * 7);
  for (i = 0; i < sizeof block; ++i) sum += block[i];
  return sum;
}

static int HostMain(void) {
  /* (seed + 7 i) mod 256 takes each byte value 256 times over 64 KB. */
  Check(LargeFrame(3) == 256u * (255u * 256u / 2u), "a 64 KB stack frame");
  Check(unsigned_dividend / unsigned_divisor == 0x4469FF98Full,
        "unsigned 64-bit division");
  Check(unsigned_dividend % unsigned_divisor == 0x38038927ull,
        "unsigned 64-bit remainder");
  Check(signed_dividend / signed_divisor == -81985283260ll,
        "signed 64-bit division");
  Check(signed_dividend % signed_divisor == -637115ll,
        "signed 64-bit remainder");
  Check((long long)(half * (double)whole) == -61728394506ll,
        "floating point");
  Check(vz_version() >= VZ_MAKE_VERSION(1, 0, 0),
        "vurozizi3r_c.dll answers vz_version");
  Say(failures == 0 ? "no-CRT host: all checks passed\r\n"
                    : "no-CRT host: checks failed\r\n");
  return failures == 0 ? 0 : 1;
}

void __cdecl HostEntry(void) { ExitProcess((UINT)HostMain()); }

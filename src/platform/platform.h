// The platform seam: the Win32 and Direct3D 9 names that the library uses.
// On Windows these are the platform's own headers; elsewhere they are our
// declarations of just that subset, implemented by the test fake.
#ifndef VUROZIZI3R_PLATFORM_PLATFORM_H_
#define VUROZIZI3R_PLATFORM_PLATFORM_H_

#include "vurozizi3r/platform_types.h"

#if defined(_WIN32)
#include <d3d9.h>
#else
#include "platform/native_platform.h"
#endif

#endif  // VUROZIZI3R_PLATFORM_PLATFORM_H_

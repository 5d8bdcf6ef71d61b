// VUROZIZI3R_API marks what the library exports: the entry points and the
// interface classes (their special members and virtual tables).
#ifndef VUROZIZI3R_EXPORT_H_
#define VUROZIZI3R_EXPORT_H_

#if defined(_WIN32)
#if defined(VUROZIZI3R_BUILDING)
#define VUROZIZI3R_API __declspec(dllexport)
#else
#define VUROZIZI3R_API __declspec(dllimport)
#endif
#else
#define VUROZIZI3R_API __attribute__((visibility("default")))
#endif

#endif  // VUROZIZI3R_EXPORT_H_

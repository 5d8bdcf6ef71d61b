// vurozizi3r: live video drawn into a window with Direct3D 9.
//
// The one header a host includes. The view, its records and the two plain
// functions are in view.h (the host's manual); the kit's other interface
// classes, which the library exports but does not implement, are in
// kit_interfaces.h.
#ifndef VUROZIZI3R_VUROZIZI3R_H_
#define VUROZIZI3R_VUROZIZI3R_H_

#include "vurozizi3r/view.h"
#include "vurozizi3r/kit_interfaces.h"

#endif  // VUROZIZI3R_VUROZIZI3R_H_

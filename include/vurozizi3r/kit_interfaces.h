// Placeholder: the kit's other interface classes.
#ifndef VUROZIZI3R_KIT_INTERFACES_H_
#define VUROZIZI3R_KIT_INTERFACES_H_
#endif

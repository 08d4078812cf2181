/*
 * Defines the default arrays and ranges that plug-in templates share by address.
 */
#include "PRM/PRM_Default.h"
#include "PRM/PRM_Range.h"

// Four components cover the widest vector parameter.
PRM_Default PRMoneDefaults[] = {PRM_Default(1), PRM_Default(1), PRM_Default(1), PRM_Default(1)};
PRM_Default PRMzeroDefaults[] = {PRM_Default(0), PRM_Default(0), PRM_Default(0), PRM_Default(0)};

// A const object is local to its file by default; the extern declarations in the included header
// make these visible to others.
const PRM_Range PRMexpRange(PRM_RangeFlag(1), 0, PRM_RangeFlag(0), 10);
const PRM_Range PRMfullunitRange(PRM_RangeFlag(1), -1, PRM_RangeFlag(1), 1);
const PRM_Range PRMbiasRange(PRM_RangeFlag(1), 0, PRM_RangeFlag(1), 1);

#pragma once
// Not an SDK header: an older include path of husk's tokens, which Houdini declares in HUSD/XUSD_Tokens.h.
// Kept until its last user includes HUSD/XUSD_Tokens.h itself.

#include "HUSD/XUSD_Tokens.h"

/*
 * Two ints; floating-point arguments are truncated by the inherited constructor's cast.
 */
#pragma once
#include "gf/GfVec.h"

class GfVec2i : public GfVecN<int, 2, GfVec2i> {
public:
    using GfVecN<int, 2, GfVec2i>::GfVecN;
};

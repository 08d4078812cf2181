/*
 * Three ints, compared and indexed through the shared base.
 */
#pragma once
#include "gf/GfVec.h"

class GfVec3i : public GfVecN<int, 3, GfVec3i> {
public:
    using GfVecN<int, 3, GfVec3i>::GfVecN;
};

/*
 * Three floats; double arguments are narrowed by the inherited constructor.
 */
#pragma once
#include "gf/GfVec.h"

class GfVec3f : public GfVecN<float, 3, GfVec3f> {
public:
    using GfVecN<float, 3, GfVec3f>::GfVecN;
};

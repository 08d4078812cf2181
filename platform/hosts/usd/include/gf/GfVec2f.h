/*
 * Two floats; the inherited constructors take both values or a pointer.
 */
#pragma once
#include "gf/GfVec.h"

class GfVec2f : public GfVecN<float, 2, GfVec2f> {
public:
    using GfVecN<float, 2, GfVec2f>::GfVecN;
};

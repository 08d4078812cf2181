/*
 * Four floats, zero by default, with the base's constructors inherited.
 */
#pragma once
#include "gf/GfVec.h"

class GfVec4f : public GfVecN<float, 4, GfVec4f> {
public:
    using GfVecN<float, 4, GfVec4f>::GfVecN;
};

/*
 * Four doubles, the row type that GfMatrix4d returns and multiplies.
 */
#pragma once
#include "gf/GfVec.h"

class GfVec4d : public GfVecN<double, 4, GfVec4d> {
public:
    using GfVecN<double, 4, GfVec4d>::GfVecN;
};

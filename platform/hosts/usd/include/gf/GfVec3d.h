/*
 * Three doubles, zero by default, with the base's constructors inherited.
 */
#pragma once
#include "gf/GfVec.h"

class GfVec3d : public GfVecN<double, 3, GfVec3d> {
public:
    using GfVecN<double, 3, GfVec3d>::GfVecN;
};

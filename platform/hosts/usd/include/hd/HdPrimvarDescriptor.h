#pragma once
// What the scene delegate says about one primvar of a prim.

#include "hd/HdTypes.h"
#include "tf/TfToken.h"

#include <vector>

struct HdPrimvarDescriptor {
    TfToken name;
    HdInterpolation interpolation = HdInterpolationConstant;
    TfToken role;
    bool indexed = false;
};
using HdPrimvarDescriptorVector = std::vector<HdPrimvarDescriptor>;

/*
 * Describes a buffer to allocate; the defaults have no area and no valid format.
 */
#pragma once
#include "gf/GfVec3i.h"
#include "hd/HdTypes.h"

struct HdRenderBufferDescriptor {
    GfVec3i dimensions{0, 0, 1};
    HdFormat format = HdFormatInvalid;
    bool multiSampled = false;
};

/*
 * Gives the shared vocabulary for change tracking, buffer layouts and primvar rates. The
 * enumerators' order matters, as their values follow from it.
 */
#pragma once
// Hydra's plain types: dirty bits, pixel formats, primvar interpolations.

#include "USD_API.h"

#include <cstddef>
#include <cstdint>

using HdDirtyBits = uint32_t;

// Up to the Int32 group, each component type takes four values in a row, one to four channels:
// HdFormatFloat32 is 12, so HdFormatFloat32Vec3 is 12 + 2 = 14. Insert nothing inside a group.
enum HdFormat : int {
    HdFormatInvalid = -1,
    HdFormatUNorm8 = 0,
    HdFormatUNorm8Vec2,
    HdFormatUNorm8Vec3,
    HdFormatUNorm8Vec4,
    HdFormatSNorm8,
    HdFormatSNorm8Vec2,
    HdFormatSNorm8Vec3,
    HdFormatSNorm8Vec4,
    HdFormatFloat16,
    HdFormatFloat16Vec2,
    HdFormatFloat16Vec3,
    HdFormatFloat16Vec4,
    HdFormatFloat32,
    HdFormatFloat32Vec2,
    HdFormatFloat32Vec3,
    HdFormatFloat32Vec4,
    HdFormatInt16,
    HdFormatInt16Vec2,
    HdFormatInt16Vec3,
    HdFormatInt16Vec4,
    HdFormatUInt16,
    HdFormatUInt16Vec2,
    HdFormatUInt16Vec3,
    HdFormatUInt16Vec4,
    HdFormatInt32,
    HdFormatInt32Vec2,
    HdFormatInt32Vec3,
    HdFormatInt32Vec4,
    HdFormatFloat32UInt8,
    HdFormatCount
};

// Bytes of one pixel of the format; 0 for HdFormatInvalid.
USD_API size_t HdDataSizeOfFormat(HdFormat format);

enum HdInterpolation {
    HdInterpolationConstant = 0,
    HdInterpolationUniform,
    HdInterpolationVarying,
    HdInterpolationVertex,
    HdInterpolationFaceVarying,
    HdInterpolationInstance,
    // The number of rates, 6, not a rate; it bounds loops over them.
    HdInterpolationCount
};

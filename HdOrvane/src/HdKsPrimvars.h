#pragma once
// Turns a Hydra mesh's primvars into entries of the core mesh's primvar map:
// which primvars are read, the core varying type of each interpolation, the
// names of texture-coordinate sets ("uv", "uv0", "uv1", ...) and normals
// ("normal"), and the packing of five value types.

#include "hd/HdPrimvarDescriptor.h"
#include "sdf/SdfPath.h"
#include "vt/VtValue.h"

#include "Scene/Primvar.h"

#include <map>
#include <string>

class HdSceneDelegate;

struct PrimvarConversionContext {
    VtValue value;
    HdPrimvarDescriptor descriptor;
    int texcoordCount = 0;
    std::string primaryUvSet;
    int uvSetCounter = 0;
    orvane::PrimvarVaryingType interpolation = orvane::PrimvarVaryingType::Constant;
    std::map<std::string, orvane::Primvar> *primvars = nullptr;
};

namespace HdKsPrimvars {
// The core varying type of a Hydra interpolation (varying writes its
// message and gives 0).
orvane::PrimvarVaryingType VaryingTypeOf(HdInterpolation interpolation);
// Converts the prim's non-constant primvars into `primvars`.
void ConvertMeshPrimvars(HdSceneDelegate *delegate, const SdfPath &id, std::map<std::string, orvane::Primvar> &primvars);
// Tries the five value types in order; true when one took the value.
bool ConvertPrimvar(PrimvarConversionContext &context);
// Copies count three-float vectors into 16-byte slots, leaving each slot's
// fourth float as it was.
void PackVec3Slots(const float *source, uint8_t *destination, size_t count);
} // namespace HdKsPrimvars

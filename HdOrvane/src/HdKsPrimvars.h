#pragma once
// Turns a Hydra prim's primvars (of a mesh, a point set or curves) into
// entries of its core geometry's primvar map: which primvars are read, the
// core varying type of each interpolation, the names they are stored under
// (HdKsPrimvarNames.h), the packing of five value types, and the lengths
// each interpolation must have.

#include "Scene/Primvar.h"

#include <pxr/imaging/hd/sceneDelegate.h>

#include <map>
#include <string>
#include <vector>

struct PrimvarConversionContext {
    PXR_NS::VtValue value;
    PXR_NS::HdPrimvarDescriptor descriptor;
    orvane::PrimvarVaryingType interpolation = orvane::PrimvarVaryingType::Constant;
    std::map<std::string, orvane::Primvar> *primvars = nullptr;
    std::string storedName; // the name the value is stored under
};

// How many values a prim's primvars of each interpolation must hold (0:
// any number). USD's renderers drop a primvar of another count, as does the
// conversion, with a warning that names the prim and the primvar.
struct PrimvarCounts {
    size_t uniform = 0;     // faces of a mesh, curves of a curves prim, 1 for points
    size_t vertex = 0;      // points
    size_t varying = 0;     // points of a mesh or point set, segment ends of curves
    size_t faceVarying = 0; // face corners of a mesh
};

namespace HdKsPrimvars {
// The core varying type of a Hydra interpolation. Varying values are given
// per vertex, as vertex values are (they differ only in how a subdivided
// surface interpolates them), so both are per-vertex primvars of the core.
orvane::PrimvarVaryingType VaryingTypeOf(PXR_NS::HdInterpolation interpolation);
// Converts the prim's primvars into `primvars`, each under its stored name
// (constant ones too, for the materials that read them, but for those
// stored as the hit's texture coordinates or the shading normals, which
// vary); only the one named `only` when that is not empty. The set the
// prim's hits read (HdKsPrimvarNames::HitSet) is stored as "uv" as well,
// its first two components, when `hitUV` says the core reads the prim's
// hit uv from it (a mesh's); a second set stored as "uv" is left out with
// a warning. A constant given as an array is its first element; an array
// of another length than `counts` gives its interpolation is left out with
// a warning. The stored names of varying primvars (linear over a
// subdivided surface) are added to `varying` when given.
void ConvertPrimvars(PXR_NS::HdSceneDelegate *delegate, const PXR_NS::SdfPath &id,
                     std::map<std::string, orvane::Primvar> &primvars, const PrimvarCounts &counts,
                     const PXR_NS::TfToken &only = {}, std::vector<std::string> *varying = nullptr,
                     bool hitUV = true);
// The set of texture coordinates the prim's hits read as their uv
// (HdKsPrimvarNames::HitSet of its primvars); empty when it has none.
PXR_NS::TfToken HitSetOf(PXR_NS::HdSceneDelegate *delegate, const PXR_NS::SdfPath &id);
// The interpolation the prim's primvar descriptors give `name`; `fallback`
// when none names it.
PXR_NS::HdInterpolation InterpolationOf(PXR_NS::HdSceneDelegate *delegate, const PXR_NS::SdfPath &id,
                                        const PXR_NS::TfToken &name, PXR_NS::HdInterpolation fallback);
// The number of values of an array value (1 for a single value, 0 for an
// empty one).
size_t ValueCount(const PXR_NS::VtValue &value);
// Whether `count` values are what an interpolation of `counts` needs; false
// after a warning naming the prim and the primvar otherwise.
bool CountFits(const PXR_NS::SdfPath &id, const PXR_NS::TfToken &name, PXR_NS::HdInterpolation interpolation,
               size_t count, const PrimvarCounts &counts);
// Tries the five value types in order, storing the value under the
// context's stored name; true when one took it.
bool ConvertPrimvar(PrimvarConversionContext &context);
// Copies count three-float vectors into 16-byte slots, leaving each slot's
// fourth float as it was.
void PackVec3Slots(const float *source, uint8_t *destination, size_t count);
} // namespace HdKsPrimvars

#pragma once
// The primvar bindings of curve sets and point sets: each primvar that the
// geometry's graph material reads goes into the next primvar buffer k
// (geometry bindless slot PrimvarBufferSlot) and is bound for the
// geometry's global instances [first, end) under (material, primvar name).
// A constant primvar is read as element 0, one of Instance interpolation by
// the instance's offset from the first; for the other interpolations how
// many elements the buffer holds and by which varying class the kernels read
// it is the geometry kind's choice (PrimvarLayout); a primvar of an
// interpolation the kind cannot carry is reported ("unsupported {kind}
// primvar varying: {name}", with the geometry's id) and left out.

#include "RenderCore/Internal/DeviceBuild/MeshUpload.h"
#include "Scene/Primvar.h"

#include <orvane/compute/Buffer.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>

namespace orvane {

class Geometry;

// The buffer of one bound primvar: `count` elements read by varying class
// `varying` (PrimvarVaryingType: Constant element 0, Instance the element of
// the instance, Uniform the element of the hit's primitive index).
struct PrimvarLayout {
    PrimvarVaryingType varying = PrimvarVaryingType::Constant;
    uint32_t count = 1;
};
using PrimvarLayoutOf = std::function<std::optional<PrimvarLayout>(const Primvar &)>;

// Copies one primitive variable into a new byte buffer of `count` elements of
// its element size and waits for the stream (a primvar holding fewer bytes
// fills the rest with zero).
compute::ByteBuffer LoadPrimvarElements(compute::Device &device, compute::Stream &stream, const Primvar &primvar,
                                        uint32_t count);

// Binds the primvars among `names` that the geometry's material reads;
// `layout` is asked about those neither constant nor per instance.
void BindGeometryPrimvars(GeometryBuildTarget &target, const Geometry &geometry, const char *kind,
                          const std::unordered_set<std::string> &names, uint32_t firstInstance, uint32_t endInstance,
                          const PrimvarLayoutOf &layout);

} // namespace orvane

#pragma once
// Kernel side of the uber material handler: fills a SurfaceClosure from a
// material's UberMaterialData record, then lets its Ptex base color and its
// four texture slots override members.
//
// The mapping is the standard-surface node's, with the uber path's own
// simplifications: base, subsurface, specular and transmission colors are
// clamped to [0, 1]; the normal is always the shading normal (a normal link
// acts only through texture slot 1); a base-color texture replaces the
// record's color instead of multiplying it; links other than the texture
// slots are ignored. `weight` and the members the node does not own are left
// as they were.

#include "Internal/Records/SurfaceClosure.h"
#include "Integrator/Internal/MaterialHandler/UberMaterialData.h"
#include "Internal/Records/ShaderGlobals.h"
#include "Internal/Utility/PtexAtlas.h"
#include "Internal/Utility/TextureLookup.h"

#include <orvane/compute/BindlessArray.h>
#include <orvane/compute/Buffer.h>

namespace orvane {

class DeviceResource;

// The handler's device buffers as the closure kernel reads them.
struct UberMaterialBuffers {
    compute::BufferView<UberMaterialData> materials;
    compute::BufferView<int> textureIndices;
    compute::BufferView<UberPrimvarBinding> faceIdBindings;
    compute::BufferView<UberPrimvarBinding> uvBindings;
};

// Fills `closure` from the record of `tag`. False, with the closure left as
// it was, when the tag has no record.
bool FillClosureWithUberData(const DeviceResource *resource, const UberMaterialBuffers &buffers, uint32_t tag,
                             const ShaderGlobals &sg, SurfaceClosure *closure);

// The 2-D texture at `slot`, sampled at fract(uv), placed in the image by
// `origin` as the image texture node places it, at mip level 0 with the
// slot's sampler; zero for a slot that holds no texture.
compute::float4 SampleUberTexture(compute::BindlessArrayView array, int slot, compute::float2 uv,
                                  TextureOrigin origin = TextureOrigin::lowerLeft);

// The tangent-space normal-map texel carried to world space in the frame of
// N and T (x flipped), corrected against the geometric normal as seen from
// the viewer.
compute::float3 ApplyNormalMap(const compute::float3 &N, const compute::float3 &T, const compute::float3 &Ng,
                               const compute::float3 &dir, const compute::float3 &texel, float strength);

// The bindlessIdx of the last binding in buffer[range.x, range.x + range.y)
// whose instance range covers `instance`, or kUberNoBinding.
uint32_t FindPrimvarBinding(compute::BufferView<UberPrimvarBinding> buffer, compute::uint2 range, uint32_t instance);

} // namespace orvane

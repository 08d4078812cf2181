#pragma once
// What the chain-mapper tests share: a separable integrator whose photon
// mapper is a small chain mapper, and the floor they light.

#include "Integrator/Integrator.h"
#include "Integrator/Internal/Integrators/Separable/MirrorMaterial.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapperSeam.h"
#include "Integrator/Internal/Integrators/Separable/SeparableIntegrator.h"
#include "Integrator/Internal/Kernels/Path/MegaKernelRenderScene.h"
#include "Scene/Geometry.h"

#include <orvane/compute/Device.h>

#include <memory>

namespace orvane::test {

// Makes `r` a separable integrator with a chain mapper of `sizes`; the mapper
// is returned (owned by the integrator).
template <class Mapper>
Mapper *InstallChainMapper(std::unique_ptr<MegaKernelRender> &r, const typename Mapper::Sizes &sizes) {
    Mapper *mapper = nullptr;
    r = RenderWithMapper(mapper, [&sizes](compute::Device &device) { return Mapper::Create(device, sizes); });
    return mapper;
}

// A floor seen from above, lit by a light facing away from it; with
// `mirror`, a mirror above the light sends its light down onto the floor.
inline void BuildChainFloor(MegaKernelRender &r, bool mirror) {
    using compute::float3;
    r.AddMaterial("grey", SurfaceSpec{float3{0.5f}});
    AddMirrorMaterial(r);
    r.AddSquareZ("floor", 0.0f, 2.0f, float3{0.0f, 0.0f, 1.0f}, "grey", GEOMETRY_FLAG_CAUSTIC_RECEIVER);
    if (mirror)
        r.AddSquareZ("mirror", 2.0f, 2.0f, float3{0.0f, 0.0f, -1.0f}, "mirror", GEOMETRY_FLAG_CAUSTIC_CASTER);
    r.AddRectLight("light", float3{0.0f, 0.0f, 1.0f}, float3{0.0f, 0.0f, 1.0f}, float3{0.0f, 1.0f, 0.0f}, 0.3f,
                   0.3f, float3{20.0f});
    r.SetCamera(float3{0.0f, 0.0f, 1.5f}, float3{0.0f, 0.0f, -1.0f}, float3{0.0f, 1.0f, 0.0f}, 1.0f);
}

// The mean red of the chain floor (with its mirror) at side x side after
// 16 passes of the default mapper: what the chain mappers' images must show.
inline double DefaultMapperChainFloorMean(uint32_t side) {
    MegaKernelRender h2d{INTEGRATOR_SEPARABLE};
    BuildChainFloor(h2d, true);
    if (!h2d.Render(side, side, 16)) return 0.0;
    return MegaKernelRender::Mean(h2d.Download("beauty")).x;
}

} // namespace orvane::test

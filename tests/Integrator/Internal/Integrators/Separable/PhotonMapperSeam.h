#pragma once
// A separable-integrator render with a photon mapper of the test's own
// making, through the integrator's factory seam, and the caustic scene most
// mapper tests light.

#include "Integrator/Integrator.h"
#include "Integrator/Internal/Integrators/Separable/MirrorMaterial.h"
#include "Integrator/Internal/Integrators/Separable/SeparableIntegrator.h"
#include "Integrator/Internal/Kernels/Path/MegaKernelRenderScene.h"

#include <orvane/compute/Device.h>

#include <memory>
#include <utility>

namespace orvane::test {

// A separable-integrator render whose photon mapper is make(device); `mapper`
// points at it, owned by the render's integrator, so it lives as long as the
// returned render and no longer. The seam is closed again before returning.
template <class Mapper, class Make>
std::unique_ptr<MegaKernelRender> RenderWithMapper(Mapper *&mapper, Make &&make) {
    mapper = nullptr;
    SeparableIntegrator::OverridePhotonMapperFactory([&mapper, &make](compute::Device &device) {
        auto made = make(device);
        mapper = made.get();
        return std::unique_ptr<PhotonMapper>(std::move(made));
    });
    auto r = std::make_unique<MegaKernelRender>(INTEGRATOR_SEPARABLE);
    SeparableIntegrator::OverridePhotonMapperFactory({});
    return r;
}

// The floor and upright mirror (AddFloorAndUprightMirror), a light 2 above
// the floor facing it, with `second` a dimmer larger one off to -x, and a
// camera looking down at both.
inline void AddCausticScene(MegaKernelRender &r, bool second) {
    using compute::float3;
    AddFloorAndUprightMirror(r);
    r.AddRectLight("light", float3{0.0f, 0.0f, 2.0f}, float3{0.0f, 0.0f, -1.0f}, float3{0.0f, 1.0f, 0.0f}, 0.2f,
                   0.2f, float3{10.0f});
    if (second)
        r.AddRectLight("second", float3{-1.0f, 0.0f, 1.8f}, float3{0.0f, 0.0f, -1.0f}, float3{0.0f, 1.0f, 0.0f},
                       0.3f, 0.3f, float3{2.0f});
    r.SetCamera(float3{0.0f, 0.0f, 6.0f}, float3{0.0f, 0.0f, -1.0f}, float3{0.0f, 1.0f, 0.0f}, 1.2f);
}

} // namespace orvane::test

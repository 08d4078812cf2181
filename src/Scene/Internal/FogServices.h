#pragma once
// What the fog kernels need of the layers above the scene: the camera
// model's primary rays, light selection and sampling, ray queries against the
// device scene, and the per-thread random numbers all of them draw from.
// The integrator layer implements it and registers its maker when the
// library loads; the scene never includes the integrator.
//
// Kernel side, per thread: RunThread seeds a fresh generator for the pixel
// and sample index and hands the body a FogThread, through which every draw
// and query of that sample goes, in the order the body makes them. A
// FogServices is built once per fog Initialize and not changed afterwards,
// so RunThread may be called from many threads at once.

#include "Internal/Records/LightSample.h"
#include "Internal/Records/ShaderGlobals.h"
#include "Scene/Camera.h"

#include <orvane/compute/Device.h>
#include <orvane/compute/Math.h>

#include <memory>
#include <type_traits>

namespace orvane {

class DeviceResource;

class FogThread {
public:
    // Uniform numbers from the thread's generator.
    virtual float Get1D() = 0;
    virtual compute::float2 Get2D() = 0;
    // The thin-lens camera's ray through filmPosition (0 to 1 across the
    // film); any lens sample is drawn from the thread's generator. Returns
    // the sample weight.
    virtual float GenerateCameraRay(compute::uint sampleIndex, compute::uint2 resolution, const KernelCamera &camera,
                                    compute::float2 filmPosition, compute::float3 &origin,
                                    compute::float3 &direction) = 0;
    // The uniform light sampler's choice of a light for the point; pdf is the
    // probability of the choice (0 without lights).
    virtual compute::uint SampleLightIndex(const ShaderGlobals &globals, float &pdf) = 0;
    // A point on that light as seen from the point.
    virtual void SampleLightEmission(compute::uint lightIndex, LightSample &sample, const ShaderGlobals &globals) = 0;
    // True when the closest-hit query of the segment from origin along the
    // unit direction, distances 0 to `distance`, finds nothing (visibility
    // mask 255, no curves, time 0).
    virtual bool Misses(const compute::float3 &origin, const compute::float3 &direction, float distance) = 0;

protected:
    ~FogThread() = default;
};

// A non-owning reference to the per-thread body given to RunThread; the
// callable must outlive the call.
class FogThreadBody {
public:
    template <typename F, typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, FogThreadBody>>>
    FogThreadBody(F &&f) noexcept // NOLINT: implicit by design
        : context{const_cast<void *>(static_cast<const void *>(&f))},
          call{[](void *c, FogThread &t) { (*static_cast<std::remove_reference_t<F> *>(c))(t); }} {}
    void operator()(FogThread &thread) const { call(context, thread); }

private:
    void *context;
    void (*call)(void *, FogThread &);
};

class FogServices {
public:
    virtual ~FogServices() = default;
    // Runs `body` with a generator seeded from the pixel and the sample index.
    virtual void RunThread(compute::uint2 pixel, compute::uint sampleIndex, FogThreadBody body) const = 0;

    using Maker = std::unique_ptr<FogServices> (*)(compute::Device &device, const DeviceResource *resource,
                                                   compute::uint2 resolution);
    static void RegisterMaker(Maker maker) noexcept;
    // The registered maker's services for the resource's scene and lights;
    // null, with an error logged, when no maker is registered.
    static std::unique_ptr<FogServices> Create(compute::Device &device, const DeviceResource *resource,
                                               compute::uint2 resolution);
};

} // namespace orvane

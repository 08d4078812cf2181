// The fog kernels' services from the integrator layer: the thin-lens camera
// model, the LCG sampler without state slots, the uniform light sampler of
// the resource's lights and closest-hit queries of the device scene.
// Registered when the library loads.
#include "Integrator/Internal/CameraModel/CameraModel.h"
#include "Integrator/Internal/Kernels/Hit/TracingUtility.h"
#include "Integrator/Internal/LightSampler/LightSampler.h"
#include "Integrator/Internal/Sampler/Sampler.h"
#include "Scene/Internal/FogServices.h"

namespace orvane {

namespace {

using namespace compute;

// One instance serves many threads: RunThread is const, and what changes along a path lives in a
// Thread on the caller's stack, while the camera, sampler and light sampler are shared.
class IntegratorFogServices final : public FogServices {
public:
    IntegratorFogServices(Device &device, const DeviceResource *resource, uint2 resolution)
        : resource{resource},
          camera{CameraModel::GetCameraModel(&device, resolution, resource, CAMERA_THIN_LENS)},
          sampler{Sampler::GetSampler(SAMPLER_TYPE_LCG, 0u, &device, nullptr)},
          lights{LightSampler::GetSampler(&device, resource, 1)} {}

    void RunThread(uint2 pixel, uint sampleIndex, FogThreadBody body) const override {
        // The state is seeded from pixel and sample index, so the same pair starts from the same
        // state. The Thread dies when body returns, so body must not keep a reference to it.
        Thread thread{*this, sampler->init(pixel, sampleIndex, 0u)};
        body(thread);
    }

private:
    class Thread final : public FogThread {
    public:
        Thread(const IntegratorFogServices &s, SamplerState state) : services{s}, state{state} {}
        float Get1D() override { return state.get1D(); }
        float2 Get2D() override { return state.get2D(); }
        float GenerateCameraRay(uint sampleIndex, uint2 resolution, const KernelCamera &camera, float2 film,
                                float3 &origin, float3 &direction) override {
            // The fog's thin-lens camera keeps nothing per path.
            CameraPathState path;
            // The camera is handed the thread's own state, the one Get1D and Get2D draw from, so
            // changing the order of these calls changes the random numbers a path sees.
            return services.camera->GenerateCameraRay(sampleIndex, resolution, camera, state, film, origin, direction,
                                                      path);
        }
        uint SampleLightIndex(const ShaderGlobals &globals, float &pdf) override {
            return services.lights->SampleLightIndex(globals, state, state, pdf);
        }
        void SampleLightEmission(uint lightIndex, LightSample &sample, const ShaderGlobals &globals) override {
            services.lights->SampleLightEmission(services.resource, lightIndex, sample, globals, state, state);
        }
        bool Misses(const float3 &origin, const float3 &direction, float distance) override {
            // With no resource there is nothing to hit, so the segment counts as free.
            if (!services.resource) return true;
            AccelTraceOptions options;
            options.visibility_mask = 255u;
            // The ray ends at distance, so geometry beyond it does not block: with distance 5, a
            // surface at 7 is still a miss.
            const Ray ray = make_ray(origin, direction, 0.0f, distance);
            return AccelClosestHit(services.resource, ray, kNoSkip, kNoSkip, options, false, 0.0f).miss();
        }

    private:
        const IntegratorFogServices &services;
        SamplerState state;
    };

    // Not owned: the resource must outlive this object, which reads it again in each light and
    // visibility query.
    const DeviceResource *resource;
    std::unique_ptr<CameraModel> camera;
    std::unique_ptr<Sampler> sampler;
    std::unique_ptr<LightSampler> lights;
};

std::unique_ptr<FogServices> MakeFogServices(Device &device, const DeviceResource *resource, uint2 resolution) {
    return std::make_unique<IntegratorFogServices>(device, resource, resolution);
}

// The initializer runs for its side effect. All names here have internal linkage, so this
// registration is the only way other code reaches the class.
const bool registered = [] {
    FogServices::RegisterMaker(&MakeFogServices);
    return true;
}();

} // namespace

} // namespace orvane

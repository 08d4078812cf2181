#include "Integrator/Internal/Kernels/Film/AuxAOVKernel.h"

#include "Integrator/Internal/CameraModel/CameraModel.h"
#include "Integrator/Internal/Kernels/Film/AuxAOVPass.h"
#include "Integrator/Internal/Kernels/Film/PixelFilter.h"
#include "Integrator/Internal/Sampler/Sampler.h"
#include "Internal/AOVNames.h"
#include "Internal/Records/DeviceResource.h"
#include "Scene/ShaderGraph/MaterialInstance.h"

namespace orvane {

using namespace compute;

bool AuxAOVKernelNeeded(const DeviceResource &resource) {
    for (FEATURE_AOV_TYPE type :
         {AOV_MOTION_VECTOR, AOV_BACKWARD_MOTION_VECTOR, AOV_AO, AOV_CRYPTO_PRIM, AOV_CRYPTO_MAT})
        if (resource.film.aovs.count(AOVName(type))) return true;
    for (const auto &[name, aov] : resource.film.aovs)
        if (aov.isCustom) return true;
    return false;
}

std::shared_ptr<IntegratorImpl::PassShader> BuildAuxAOVKernel(const IntegratorImpl &integrator, const Device &device,
                                                              const DeviceResource *resource,
                                                              const IntegratorOptions &options) {
    const bool motionBlur = options.motionBlur;
    auto frozenOptions = std::make_shared<const IntegratorOptions>(options);
    const uint2 resolution = integrator.Resolution();
    // The materials' custom-AOV plans take their parameter slots now, with the
    // rest of the preparation's plans, against the AOVs registered now.
    if (resource && resource->shading.materials)
        for (size_t i = 0; i < resource->shading.materials->size(); ++i)
            if (MaterialInstance *instance = (*resource->shading.materials)[i]; instance && instance->WriteCustomAOV())
                instance->BuildCustomAOVPlan(resource);
    // Everything the pass looks up by name is resolved here, once.
    auto pass = std::make_shared<const AuxAOVPass>(integrator, resource, *frozenOptions);
    const PixelFilterSampler filter =
        IntegratorImpl::ImportanceSampleFilter(frozenOptions->filterType, frozenOptions->filterSize);
    auto shader = device.compile<2>([pass, motionBlur, frozenOptions, resolution, filter,
                                     lcgSampler = integrator.GetLCGSampler(),
                                     pathSampler = integrator.GetPathSampler(),
                                     cameraModel = integrator.GetCameraModel()](uint4 f, KernelCamera camera) {
        const uint2 p = dispatch_id().xy();
        const uint2 seeded = p + uint2{f.y, f.z};
        SamplerState lcg = lcgSampler->init(seeded, f.x << 10u, f.w);
        SamplerState path = pathSampler->init(seeded, f.x, f.w);
        const float3 offset = filter.Sample(path.get2D());
        const float2 size{static_cast<float>(resolution.x), static_cast<float>(resolution.y)};
        const float2 pixel{static_cast<float>(p.x) + 0.5f, static_cast<float>(p.y) + 0.5f};
        const float2 raster = (pixel + float2{offset.x, offset.y}) / size;
        // The auxiliary pass is given half the filter offset.
        const float2 film = (pixel + 0.5f * float2{offset.x, offset.y}) / size;
        float3 origin{0.0f}, direction{0.0f};
        std::optional<float> time;
        // The sample starts no camera path: the camera's record of it is
        // the pass's alone.
        CameraPathState cameraPath;
        if (motionBlur) {
            // The time is the first draw of the LCG sequence.
            time = lcg.get1D();
            cameraModel->GenerateCameraRay(f.x, resolution, camera, path, raster, origin, direction, *time,
                                           cameraPath);
        } else {
            cameraModel->GenerateCameraRay(f.x, resolution, camera, path, raster, origin, direction, cameraPath);
        }
        // The camera weight is not used: the auxiliary AOVs carry the filter weight alone.
        pass->Run(camera, lcg, film, p, origin, direction, offset.z, time);
    });
    return std::make_shared<IntegratorImpl::PassShader>(std::move(shader));
}

} // namespace orvane

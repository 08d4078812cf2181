#pragma once
// The fog node of the post-process graph: single-scattering fog over the
// rendered image, homogeneous or a height fog (FogKernels.h). Every Execute
// adds its frame's samples to the node's fog layer, a running mean over the
// samples since accumulation restarted, blends the layer into "beauty" and
// copies it into the "fog" AOV (rgb the mean in-scattered radiance, w the
// mean opacity).
//
// Parameters: "in" (image), "color" (1, 1, 1), "density" (0.3), "phase"
// (0), "height_decay" (0), "height_horizon" (0), "scale" (1), "max_depth"
// (10000), "out" (image). They are read at every Execute and reach the
// kernels as uniforms, so a change needs no new Initialize.
//
// Needs "depth" (without it every segment is max_depth long) and "fog"
// (without it the node does nothing); both are warned about in Initialize.

#include "Scene/Internal/FogKernels.h"
#include "Scene/Internal/FogServices.h"
#include "Scene/PostProcessNode.h"

#include <orvane/compute/Buffer.h>
#include <orvane/compute/Kernel.h>

#include <memory>

namespace orvane {

class PostProcessFog : public PostProcessNode {
public:
    explicit PostProcessFog(std::string name);
    ~PostProcessFog() override;

    // Rebuilds the services, the work buffer and both kernels for the size.
    // Does not clear the layer; the first Execute with firstSample 0 does.
    void Initialize(compute::Device &device, const DeviceResource *resource, uint32_t width, uint32_t height,
                    const NodeMap &nodes) override;
    // Submits on `stream` without waiting: sampleCount accumulation passes,
    // the composite and the copy into "fog".
    void Execute(const KernelCamera &camera, uint32_t firstSample, compute::Stream &stream,
                 uint32_t sampleCount) override;
    PostProcessNodeType Type() const override { return POST_PROCESS_FOG; }
    // "fog", then "depth".
    void GetRequiredAOVs(std::unordered_set<std::string> &aovs) const override;

private:
    uint32_t width = 0;
    uint32_t height = 0;
    compute::Buffer<compute::float4> workBuffer;
    std::unique_ptr<FogServices> services;
    std::unique_ptr<AOVAccessor> aovs;
    compute::Shader<2, KernelCamera, compute::uint, float, compute::float3, float, float, float, float, float>
        accumulationShader;
    compute::Shader<2> compositeShader;
    compute::BufferView<compute::float4> fogView;
    bool active = false; // Initialize found "fog" and built the kernels
};

} // namespace orvane

#include "Scene/LightImportanceMap.h"

#include "Internal/Records/DeviceResource.h"
#include "Internal/Utility/Distributions/Distribution2D.h"
#include "Scene/Internal/LightNodes/LightNode.h"
#include "Scene/Light.h"
#include "Scene/ShaderGraph/ParameterBlock.h"
#include "Scene/ShaderGraph/ShaderNode.h"

#include <orvane/compute/Device.h>
#include <orvane/compute/Kernel.h>
#include <orvane/compute/Stream.h>

#include <algorithm>
#include <cmath>

namespace orvane {

using namespace compute;

std::vector<float> LightImportanceWeights(const Light &light, const DeviceResource &resource, Device &device,
                                          Stream &stream, uint32_t width, uint32_t height) {
    const auto *root = dynamic_cast<const LightNode *>(light.RootNode().get());
    // Without a light node the radiance counts as (1, 1, 1): the map is then
    // proportional to sin(theta), uniform over the sphere.
    const ShaderPlan plan = root ? BuildLightEmissionPlan(*root, light.Nodes(), &resource) : ShaderPlan{};
    const std::vector<uint8_t> &block = ShaderNode::ParametersOf(&resource).Data();

    Buffer<float> weights = device.create_buffer<float>(size_t{width} * height);
    // One thread per row (in small blocks, so that the rows spread over all
    // cores); a row's texels run through the plan in batches.
    const auto kernel = device.compile<1>(
        [&plan, &resource, &block, root](BufferView<float> out, uint2 size) {
            const uint y = dispatch_x();
            if (y >= size.y) return;
            thread_local PlanWorkspace workspace;
            const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(size.y);
            const float s = std::sin(3.1415927f * v);
            constexpr uint32_t kBatch = ShaderPlan::kMaxLanes;
            ShaderGlobals records[kBatch];
            const ShaderGlobals *pointers[kBatch];
            float4 radiance[kBatch];
            for (uint x0 = 0; x0 < size.x; x0 += kBatch) {
                const uint32_t n = std::min<uint32_t>(kBatch, size.x - x0);
                for (uint32_t i = 0; i < n; ++i) {
                    records[i] = ShaderGlobals{SHADER_GLOBAL_LIGHT};
                    records[i].uv = float2{(static_cast<float>(x0 + i) + 0.5f) / static_cast<float>(size.x), v};
                    records[i].coneWidth = 0.0f;
                    pointers[i] = &records[i];
                    radiance[i] = float4{1.0f, 1.0f, 1.0f, 0.0f};
                }
                if (root != nullptr) {
                    ShadingBatch batch;
                    batch.count = n;
                    batch.globals = pointers;
                    batch.resource = &resource;
                    batch.parameters = block.data();
                    batch.parameterBytes = block.size();
                    batch.results = radiance;
                    plan.Run(batch, workspace);
                }
                for (uint32_t i = 0; i < n; ++i) {
                    const float3 L = radiance[i].xyz();
                    // The channel mean, not a luminance.
                    out.write(size_t{y} * size.x + x0 + i, std::max((L.x + L.y + L.z) / 3.0f * s, 1e-5f));
                }
            }
        },
        ShaderOption{}, uint3{8u, 1u, 1u});
    std::vector<float> host(size_t{width} * height);
    stream << kernel(weights.view(), uint2{width, height}).dispatch(height) << weights.copy_to(host.data());
    stream.synchronize();
    return host;
}

void GeneratePDFForLight(const Light &light, DeviceResource &resource, Device &device, Stream &stream) {
    const std::string key = LightDistributionKey(light.name);
    if (resource.lighting.lightDistributions.count(key)) return;
    const std::vector<float> weights =
        LightImportanceWeights(light, resource, device, stream, kLightImportanceMapSide, kLightImportanceMapSide);
    std::shared_ptr<const Distribution2D> map =
        Distribution2D::Create(weights, kLightImportanceMapSide, kLightImportanceMapSide, key);
    if (!map) return; // logged by Create (a NaN radiance)
    resource.lighting.lightDistributions[key] = std::move(map);
    if (!resource.textures.textureSlots.count(key))
        resource.textures.textureSlots[key] = NextTextureSlot(resource.textures);
}

} // namespace orvane

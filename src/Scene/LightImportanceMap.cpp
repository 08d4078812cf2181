#include "Scene/LightImportanceMap.h"

#include "Internal/Records/DeviceResource.h"
#include "Internal/Utility/Distributions/Distribution2D.h"
#include "Scene/Internal/LightNodes/LightNode.h"
#include "Scene/Light.h"
#include "Scene/ShaderGraph/ParameterBlock.h"
#include "Scene/ShaderGraph/ShaderNode.h"
#include "Scene/ShaderGraph/ShaderSettings.h"

#include <orvane/compute/Device.h>
#include <orvane/compute/Kernel.h>
#include <orvane/compute/Stream.h>

// Header-only use of xxHash (as the texture cache file does).
#define XXH_INLINE_ALL
#include <xxhash.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace orvane {

using namespace compute;

namespace {

// Everything the weights are made of besides the device textures (whose
// change rebuilds every map): every node of the light's graph with its type,
// stored values, links and animated inputs (the light's own settings are its
// root node's values), and the settings that the recording consults.
uint64_t MapSource(const Light &light) {
    XXH3_state_t state;
    XXH3_64bits_reset(&state);
    const auto bytes = [&state](const void *data, size_t count) { XXH3_64bits_update(&state, data, count); };
    // Strings with their lengths, so that consecutive ones cannot run together.
    const auto text = [&bytes](const std::string &s) {
        const uint64_t n = s.size();
        bytes(&n, sizeof(n));
        bytes(s.data(), s.size());
    };
    const ShaderSettings &settings = ShaderNode::Settings();
    const float numbers[] = {settings.jit ? 1.0f : 0.0f, settings.glossyFilter, settings.time,
                             settings.compensatedDiffuse ? 1.0f : 0.0f, settings.useACEScg ? 1.0f : 0.0f};
    bytes(numbers, sizeof(numbers));
    text(light.RootNode() ? light.RootNode()->Id() : std::string{});
    for (const auto &[name, node] : light.Nodes()) {
        text(name);
        if (!node) continue;
        const auto *shader = dynamic_cast<const ShaderNode *>(node.get());
        text(shader ? shader->TypeToken() : std::string{});
        for (const auto &[param, value] : node->Inputs()) {
            text(param);
            bytes(&value.type, sizeof(value.type));
            bytes(&value.intValue, sizeof(value.intValue));
            bytes(&value.floatValue, sizeof(value.floatValue));
            bytes(&value.vectorValue, sizeof(value.vectorValue));
            text(value.stringValue);
            const uint8_t animated = node->IsAnimated(param) ? 1u : 0u;
            bytes(&animated, 1);
        }
        for (const auto &[param, link] : node->InputLinks()) {
            text(param);
            text(link.otherNode);
            text(link.otherParam);
        }
    }
    return XXH3_64bits_digest(&state);
}

} // namespace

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
    const uint64_t source = MapSource(light);
    const auto built = resource.lighting.lightDistributionSources.find(key);
    if (resource.lighting.lightDistributions.count(key) && built != resource.lighting.lightDistributionSources.end() &&
        built->second == source)
        return;
    // A map of an older emission (a sun that has moved) must not outlive it,
    // even when the new one cannot be made.
    resource.lighting.lightDistributions.erase(key);
    resource.lighting.lightDistributionSources.erase(key);
    const std::vector<float> weights =
        LightImportanceWeights(light, resource, device, stream, kLightImportanceMapSide, kLightImportanceMapSide);
    std::shared_ptr<const Distribution2D> map =
        Distribution2D::Create(weights, kLightImportanceMapSide, kLightImportanceMapSide, key);
    if (!map) return; // logged by Create (a NaN radiance)
    resource.lighting.lightDistributions[key] = std::move(map);
    resource.lighting.lightDistributionSources[key] = source;
    if (!resource.textures.textureSlots.count(key))
        resource.textures.textureSlots[key] = NextTextureSlot(resource.textures);
}

} // namespace orvane

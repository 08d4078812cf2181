/*
 * Accumulates a fog layer over successive samples and blends it into the rendered image.
 * Initialize looks up the AOVs, creates the services and compiles two kernels around a shared
 * context; Execute dispatches the accumulation kernel once per sample, then the composite, then
 * copies the layer out. workBuffer carries the layer from one Execute to the next, so the calls
 * must continue the sample numbering until it restarts at 0. The active flag keeps Execute idle
 * until setup has finished.
 */
#include "Scene/Internal/PostProcessFog.h"

#include "Internal/AOVNames.h"
#include "Internal/ImageKernels/SharedKernels.h"
#include "Internal/Logger.h"
#include "Internal/Records/DeviceResource.h"
#include "Scene/ShaderGraph/ShaderNode.h"
#include "Scene/ShaderGraph/ShaderSettingsScope.h"

namespace orvane {

using namespace compute;

PostProcessFog::PostProcessFog(std::string name) : PostProcessNode{std::move(name)} {
    AddInput("in", NodeParam{GRAPH_DATA_IMAGE});
    AddInput("color", float3{1.0f, 1.0f, 1.0f});
    AddInput("density", 0.3f);
    AddInput("phase", 0.0f);
    AddInput("height_decay", 0.0f);
    AddInput("height_horizon", 0.0f);
    AddInput("scale", 1.0f);
    AddInput("max_depth", 10000.0f);
    AddOutput("out", NodeParam{GRAPH_DATA_IMAGE});
}

PostProcessFog::~PostProcessFog() = default;

void PostProcessFog::GetRequiredAOVs(std::unordered_set<std::string> &set) const {
    set.insert(kFogAOV);
    set.insert(AOVName(AOV_DEPTH));
}

void PostProcessFog::Initialize(Device &device, const DeviceResource *resource, uint32_t w, uint32_t h,
                                const NodeMap &) {
    // Lowered first and raised only at the very end, so each early return leaves the node idle
    // even if an earlier Initialize succeeded.
    active = false;
    width = w;
    height = h;
    const size_t n = size_t{w} * h;
    workBuffer = device.create_buffer<float4>(n);
    const bool hasDepth = resource && resource->film.aovs.count(AOVName(AOV_DEPTH));
    // Missing depth only warns and setup goes on, whereas a missing "fog" AOV ends it below.
    if (!hasDepth) logger::warning("Fog feature requires depth buffer");
    const auto fog = resource ? resource->film.aovs.find(kFogAOV) : DeviceResource::Map<AOV>::const_iterator{};
    const bool hasFog = resource && fog != resource->film.aovs.end();
    if (!hasFog) {
        // Its layer would have nowhere to go, and the composite would take
        // the place of another AOV: the node stays idle.
        logger::warning("Fog feature requires fog buffer");
        return;
    }
    // The run must hold a full frame from its offset, counted in float4 pixels; this also makes
    // the view taken below valid.
    if (!resource->film.aovBuffer || n == 0 || fog->second.offset + n > resource->film.aovBuffer->size()) {
        logger::error("post-process node [{}]: the \"fog\" AOV does not hold {}x{} pixels", Id(), w, h);
        return;
    }

    // Shader nodes that the light sampler builds bake their constants; the
    // render core's settings are back in place once the kernels are built.
    const ShaderSettings *previous = &ShaderNode::Settings();
    ShaderSettings jit = *previous;
    jit.jit = true;
    // Declared after jit and therefore destroyed before it, so the settings it points to outlive
    // the scope. It stays in force through the service creation and both compilations.
    const ShaderSettingsScope scope{&jit, previous};

    services = FogServices::Create(device, resource, uint2{w, h});
    if (!services) return;
    fogView = resource->film.aovBuffer->view(fog->second.offset, n);
    aovs = std::make_unique<AOVAccessor>(resource);
    // The context borrows raw pointers from the services and aovs members, so both are made before
    // it is filled. The kernel lambdas capture the context itself by value.
    FogKernelContext context;
    context.layer = workBuffer.view();
    context.services = services.get();
    context.aovs = aovs.get();
    context.depth = aovs->Find(AOVName(AOV_DEPTH));
    context.beauty = aovs->Find("beauty");
    accumulationShader = device.compile<2>([context](KernelCamera camera, uint sampleIndex, float inverseDensity,
                                                    float3 color, float heightHorizon, float heightDecay, float scale,
                                                    float phase, float maxDepth) {
        FogAccumulate(context, camera, sampleIndex, inverseDensity, color, heightHorizon, heightDecay, scale, phase,
                      maxDepth);
    });
    compositeShader = device.compile<2>([context] { FogComposite(context); });
    active = true;
}

void PostProcessFog::Execute(const KernelCamera &camera, uint32_t firstSample, Stream &stream, uint32_t sampleCount) {
    if (!active) return;
    // Sample 0 marks a restart and clears the old layer; with a later first sample the layer keeps
    // what earlier calls added.
    if (firstSample == 0u) stream << SharedKernels::Manager()->ZeroOut(workBuffer);
    const float density = FloatInput("density");
    const auto color = Inputs().find("color");
    const float3 c = color == Inputs().end() ? float3{0.0f} : color->second.vectorValue.xyz();
    const float heightHorizon = FloatInput("height_horizon");
    const float heightDecay = FloatInput("height_decay");
    const float scale = FloatInput("scale");
    const float phase = FloatInput("phase");
    const float maxDepth = FloatInput("max_depth");
    // The kernel takes the reciprocal: density 0.3 is passed as about 3.33. Density 0 is passed as
    // 0, which avoids a division by zero.
    const float inverseDensity = density != 0.0f ? 1.0f / density : 0.0f;
    const uint2 size{width, height};
    // Sample numbers carry on across calls: firstSample 4 with sampleCount 4 runs samples 4 to 7.
    // The parameters were read once above, so all passes of a call share them.
    for (uint32_t i = 0; i < sampleCount; ++i)
        stream << accumulationShader(camera, firstSample + i, inverseDensity, c, heightHorizon, heightDecay, scale,
                                     phase, maxDepth)
                      .dispatch(size);
    // Runs once per call, after the accumulation passes, so both the composite and the "fog" AOV
    // see the layer with this call's samples included.
    stream << compositeShader().dispatch(size) << fogView.copy_from(workBuffer.view());
}

} // namespace orvane

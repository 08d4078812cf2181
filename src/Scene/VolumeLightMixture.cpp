/*
 * Fits a mixture of isotropic Gaussians to the emission of one light's volume and publishes the
 * result through a bindless slot. GeneratePDFForVolumeLight turns the material's emission into a
 * plan, then repeats a kernel in which each thread evaluates EmissionSource at a random point and
 * AccumulateGradient adds that point's gradient for Adam to apply. The parameter array holds four
 * floats per lobe from index 0, the mean and a width, and one weight per lobe from index 256.
 * While fitting, the width is the root of the standard deviation and the weights are softmax
 * inputs; both are converted before the final upload.
 */
#include "Scene/VolumeLightMixture.h"

#include "Internal/MachineLearning/AdamOptimizer.h"
#include "Internal/MachineLearning/Softmax.h"
#include "Internal/Records/DeviceResource.h"
#include "Internal/Records/VolumeClosure.h"
#include "Internal/Records/VolumeInstance.h"
#include "Internal/Utility/Distributions/Gaussian3D.h"
#include "Internal/Utility/NoiseHash.h"
#include "Scene/Light.h"
#include "Scene/LightBuildRandom.h"
#include "Scene/ShaderGraph/ParameterBlock.h"
#include "Scene/ShaderGraph/ShaderNode.h"
#include "Scene/ShaderGraph/VolumeMaterialInstance.h"

#include <orvane/compute/BindlessArray.h>
#include <orvane/compute/Device.h>
#include <orvane/compute/Kernel.h>
#include <orvane/compute/Stream.h>

#include <array>
#include <vector>

namespace orvane {

using namespace compute;

namespace {

constexpr uint32_t kSamplesPerStep = 1024;
constexpr uint32_t kSteps = 32;
constexpr uint32_t kBlock = 256;
constexpr float kGradientScale = 0.001f;
constexpr uint32_t kSampleSeed = 1024;

// The medium's emission at normalised box coordinates u, through the plan of
// the volume's material (null: none).
struct EmissionSource {
    const ShaderPlan *plan = nullptr;
    VolumeInstance instance{};
    const DeviceResource *resource = nullptr;
    const void *parameters = nullptr;
    size_t parameterBytes = 0;

    float3 operator()(const float3 &u) const {
        if (plan == nullptr) return float3{0.0f};
        ShaderGlobals sg{SHADER_GLOBAL_VOLUME};
        sg.position = u;
        sg.objectPosition = u;
        // These two fields carry the volume's resource and material indices here, not those of a
        // surface hit.
        sg.instanceIndex = instance.resourceIdx;
        sg.primitiveIndex = instance.materialIdx;
        VolumeClosure closure{};
        ShadingPoint point;
        point.globals = &sg;
        point.volume = &instance;
        point.volumeClosure = &closure;
        point.resource = resource;
        point.parameters = parameters;
        point.parameterBytes = parameterBytes;
        return plan->Run(point).xyz();
    }
};

// One thread's share of the gradient of -f log q at its sample point.
void AccumulateGradient(const float *shared, const float3 &u, float f, const AdamOptimizer &adam) {
    std::array<Gaussian3D, kVolumeLightLobes> lobes;
    float w[kVolumeLightLobes];
    for (uint32_t k = 0; k < kVolumeLightLobes; ++k) {
        lobes[k].mu = float3{shared[4 * k], shared[4 * k + 1], shared[4 * k + 2]};
        // The optimizer moves the root, so the deviation cannot turn negative: a root of 0.5 or
        // -0.5 gives 0.25.
        lobes[k].sigma = shared[4 * k + 3] * shared[4 * k + 3];
        w[k] = shared[256 + k];
    }
    nn::softmax<kVolumeLightLobes, 0, kVolumeLightLobes>(w);
    float q = 0.0f;
    for (uint32_t k = 0; k < kVolumeLightLobes; ++k) q += w[k] * lobes[k].pdf(u);
    std::array<float, kVolumeLightParameters> grad{};
    for (uint32_t j = 0; j < kVolumeLightLobes; ++j) {
        const float s = shared[4 * j + 3];
        const float Nj = lobes[j].pdf(u);
        const float3 d = u - lobes[j].mu;
        const float r = length(d);
        const float sigma2 = lobes[j].sigma * lobes[j].sigma;
        // The factor shared by the derivatives for the mean and the width: -f times the lobe's
        // share w N / q of the density at u. The mean's derivative multiplies it by (u - mu) /
        // sigma^2.
        const float c = (-f) * w[j] * Nj / q;
        grad[4 * j] = c * d.x / sigma2;
        grad[4 * j + 1] = c * d.y / sigma2;
        grad[4 * j + 2] = c * d.z / sigma2;
        // d log N / d s through sigma = s^2.
        grad[4 * j + 3] = c * (-6.0f / s + 2.0f * r * r / (s * s * s * s * s));
        // Softmax couples the weights: dq / d input j is w[j] * (Nj - q). Where f is positive,
        // descent thus raises the weight of a lobe denser at u than the whole mixture and lowers
        // that of a thinner one.
        grad[256 + j] = ((-f) * w[j] / q) * (Nj - q);
    }
    for (uint32_t i = 0; i < kVolumeLightParameters; ++i) adam.InKernelAccumulateGradient(i, grad[i] * kGradientScale);
}

} // namespace

void GeneratePDFForVolumeLight(const Light &light, DeviceResource &resource, Device &device, Stream &stream) {
    // A light whose volume is not indexed, has no instance record or has no bindless array to go
    // into gets no mixture, and nothing is changed.
    const auto index = resource.geometry.volumeIndices.find(light.sourceId);
    if (index == resource.geometry.volumeIndices.end() || !resource.geometry.volumeInstances ||
        index->second >= resource.geometry.volumeInstances->size() || !resource.textures.textureBindless)
        return;
    const uint32_t v = index->second;

    // Every parameter starts in [0.4, 0.6], the same on every build.
    std::vector<float> p(kVolumeLightParameters);
    SeedLightBuildRandom(kVolumeLightMixtureSeed);
    // For the widths this means starting deviations of 0.16 to 0.36, away from the zero root by
    // which the gradient would divide.
    for (float &x : p) x = static_cast<float>(NextLightBuildRandom()) * 0.2f / 32767.0f + 0.4f;

    EmissionSource emission;
    emission.instance = resource.geometry.volumeInstances->read(v);
    emission.resource = &resource;
    // Declared outside the block below because emission keeps its address, which the kernel uses
    // until the stream is synchronized.
    ShaderPlan plan;
    // The low 16 bits of materialIdx select the material. Without one, or with an invalid plan,
    // emission.plan stays null and the emission reads as zero.
    if (resource.geometry.volumeMaterials) {
        if (const VolumeMaterialInstance *material =
                (*resource.geometry.volumeMaterials)[emission.instance.materialIdx & 0xFFFFu]) {
            PlanBuilder builder{light.name + ".volume_emission", nullptr, &resource};
            builder.SetResult(material->Emission(builder, builder.Globals()));
            plan = builder.Finish();
            emission.plan = plan.Valid() ? &plan : nullptr;
        }
    }
    // The build runs before the device copy of the parameter block exists:
    // the plan reads the host block.
    const std::vector<uint8_t> &block = ShaderNode::ParametersOf(&resource).Data();
    emission.parameters = block.data();
    emission.parameterBytes = block.size();

    Buffer<float> parameters = device.create_buffer<float>(kVolumeLightParameters);
    AdamOptimizer adam{parameters, &device, false};
    // The kernel captures adam and emission by reference, so both must live until the dispatches
    // have finished.
    const auto kernel = device.compile_block<1>(
        [&adam, &emission](BlockContext &ctx, BufferView<float> params, uint iteration) {
            float *shared = ctx.shared<float>(kVolumeLightParameters);
            ctx.for_each_thread([&](uint3 t) {
                // The 256 threads share the loading: thread 3 reads entries 3, 259 and so on below
                // the parameter count. The loop is separate from the next one because every thread
                // there needs the complete array.
                for (uint32_t i = t.x; i < kVolumeLightParameters; i += kBlock) shared[i] = params.read(i);
            });
            ctx.for_each_thread([&](uint3) {
                // Hashing the thread's dispatch index with the iteration gives each step fresh
                // points, while the fixed seed makes builds repeat. The factor is 2^-32, which
                // brings the 32-bit values into the unit box.
                const uint3 h = pcg3d(uint3{dispatch_x(), iteration, kSampleSeed});
                const float3 u = float3{static_cast<float>(h.x), static_cast<float>(h.y), static_cast<float>(h.z)} *
                                 2.3283064e-10f;
                const float3 e = emission(u);
                // The largest channel serves as the target, so a purely blue emitter counts as
                // much as a white one of the same peak.
                AccumulateGradient(shared, u, std::max({e.x, e.y, e.z}), adam);
            });
        },
        uint3{kBlock, 1u, 1u});

    stream << adam.Initialize() << parameters.copy_from(p.data());
    // The order matters: without clearing first, a step would also apply the gradients of earlier
    // ones. The first 16 steps use rate 0.05, the other 16 use 0.01 to settle.
    for (uint32_t i = 0; i < kSteps; ++i)
        stream << adam.ZeroGrad() << kernel(parameters.view(), i).dispatch(kSamplesPerStep)
               << adam.Step(i < 16 ? 0.05f : 0.01f);
    stream << parameters.copy_to(p.data());
    // The host reads p right below, so the download has to be complete here.
    stream.synchronize();

    // Stored: the standard deviation itself and normalised weights.
    for (uint32_t k = 0; k < kVolumeLightLobes; ++k) p[4 * k + 3] = p[4 * k + 3] * p[4 * k + 3];
    nn::softmax<kVolumeLightLobes>(p.data() + 256);

    // The slot moves to the new buffer before the old one (of an earlier
    // build) is released.
    auto mixture = std::make_shared<Buffer<float>>(device.create_buffer<float>(kVolumeLightParameters));
    stream << mixture->copy_from(p.data());
    resource.textures.textureBindless->emplace_on_update(VolumeLightMixtureSlot(v), *mixture);
    stream << resource.textures.textureBindless->update();
    stream.synchronize();
    // The map keeps the buffer alive after this function. By now the upload from the local p and
    // the slot update have finished, so replacing an earlier entry under this key cannot pull a
    // buffer from under them.
    resource.lighting.namedBuffers[VolumeLightMixtureKey(light.name)] = std::move(mixture);
}

} // namespace orvane

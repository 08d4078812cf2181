// The uniform light sampler's side of the dome, disk, cylinder, torus, SDF,
// Gaussian-splat and volume lights: what Build keeps of each, the loose box
// of the finite ones, and the per-type sampling and evaluation calls.

#include "Integrator/Internal/LightSampler/Lights/Lighting.h"
#include "Integrator/Internal/LightSampler/LightUniformSampler.h"
#include "Integrator/Internal/Sampler/SamplerState.h"
#include "Internal/Logger.h"
#include "Internal/Utility/Distributions/Distribution2D.h"
#include "Internal/Utility/Onb.h"
#include "Internal/Records/DeviceResource.h"
#include "Scene/Light.h"

#include <orvane/compute/BindlessArray.h>
#include <orvane/compute/Buffer.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace orvane {

using namespace compute;

namespace {

// Volume of the SDF light's solid at size (1, 1, 1), counted on a grid of
// cell centres over the box that holds it (|q| <= 0.06 on every axis). The
// solid scales with size per axis, so a light's volume is this times
// size.x size.y size.z.
float UnitSDFVolume() {
    // The count runs once, on the first call, and later calls return the stored value; it
    // evaluates the distance function 160^3 = 4,096,000 times.
    static const float volume = [] {
        constexpr int n = 160;
        // A cell is 0.128 / 160 = 0.0008 wide, so the grid reaches five cells past the solid's
        // 0.06 on each side and cannot clip it.
        constexpr float half = 0.064f, cell = 2.0f * half / n;
        long long inside = 0;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                for (int k = 0; k < n; ++k) {
                    const float3 q{-half + (i + 0.5f) * cell, -half + (j + 0.5f) * cell, -half + (k + 0.5f) * cell};
                    if (sdf_unit_shape(q) <= 0.0f) ++inside;
                }
        // Starting from a double keeps the whole product in double; only the final volume is
        // rounded to float.
        return static_cast<float>(static_cast<double>(inside) * cell * cell * cell);
    }();
    return volume;
}

// The light's axis as given (made unit) with `direction` made perpendicular
// to it: the frame of axis-symmetric shapes and of the dome.
void AxisFrame(const Light &light, LightShapeClosure &c) {
    // A zero, infinite or NaN `up` falls back to +y. The axis has to be unit before the next step,
    // because the projection removes exactly the part of `dir` along it only then: up (0, 2, 0)
    // and dir (1, 1, 0) give up (0, 1, 0) and direction (1, 0, 0).
    const float lu = length(light.up);
    c.up = lu > 0.0f && std::isfinite(lu) ? light.up / lu : float3{0.0f, 1.0f, 0.0f};
    float3 d = light.dir - dot(light.dir, c.up) * c.up;
    const float ld = length(d);
    // A `dir` that is zero or parallel to the axis leaves nothing to normalize, and a NaN length
    // fails the comparison too; any tangent of the axis then serves as the direction.
    if (ld > 1e-6f && std::isfinite(ld)) {
        c.direction = d / ld;
    } else {
        kernel_math::Onb frame;
        frame.Construct(c.up);
        c.direction = frame.tangent;
    }
}

} // namespace

// Fills the closure and the entry's own copies of device data for one light. False means the light
// is to be left out, after a warning; a light that can do without its device data returns true
// with dataIndex -1 instead.
bool LightUniformSampler::SnapshotShapeData(Entry &e, const DeviceResource *resource) const {
    const Light &light = *e.light;
    LightShapeClosure &c = e.closure;
    switch (e.type) {
    case LIGHT_DOME:
        // The importance image comes with the scene-light build; without one
        // the dome is sampled uniformly, which is exact for the constant
        // emission this sampler evaluates.
        AxisFrame(light, c);
        c.dataIndex = -1;
        return true;
    case LIGHT_CYLINDER:
    case LIGHT_TORUS:
        AxisFrame(light, c);
        return true;
    case LIGHT_SDF: {
        AxisFrame(light, c);
        c.size = light.size;
        float volume = 0.0f;
        if (resource != nullptr) {
            // The volume from the scene build is looked up by light name. A missing, zero,
            // negative or NaN value is replaced by the estimate below, while an infinite one
            // passes that test and is caught by the finiteness check.
            const auto v = resource->sdfLightPower.find(light.name);
            if (v != resource->sdfLightPower.end()) volume = v->second;
        }
        // Stretching scales volume by the product of the sizes: size (2, 1, 3) gives 6 times the
        // unit volume.
        if (!(volume > 0.0f)) volume = UnitSDFVolume() * c.size.x * c.size.y * c.size.z;
        if (!(volume > 0.0f) || !std::isfinite(volume)) {
            logger::warning("light '{}': the SDF light's solid has no volume (size {}, {}, {}); the light is left out",
                            light.name, c.size.x, c.size.y, c.size.z);
            return false;
        }
        // SampleSDFLight and EvaluateSDFLight both divide by this value, so it has to be positive
        // and finite here.
        c.multipliers.z = volume;
        return true;
    }
    case LIGHT_GAUSSIAN_SPLAT: {
        c.dataIndex = -1;
        if (resource == nullptr) return true;
        // The lobes are optional: when they are absent, too short or without storage, the light
        // stays with dataIndex -1, and sampling and evaluation pass a null pointer for them. The
        // stored size is compared in bytes, not floats.
        const auto t = resource->splatLightData.find(light.name + "_dist");
        constexpr size_t floats = kGSLightLobes * kGSLightLobeFloats;
        if (t == resource->splatLightData.end() || t->second.size() < floats * sizeof(float) || !t->second.data())
            return true;
        e.shapeData.resize(floats);
        std::memcpy(e.shapeData.data(), t->second.data(), floats * sizeof(float));
        // Zero only marks that shapeData holds the lobes; sampling and evaluation test for
        // dataIndex >= 0 and read from the start of the array.
        c.dataIndex = 0;
        return true;
    }
    case LIGHT_VOLUME: {
        const auto missing = [&light](const char *what) {
            logger::warning("light '{}': {} of volume '{}' is not on the device; the light is left out", light.name,
                            what, light.sourceId);
            return false;
        };
        if (resource == nullptr) return missing("the record");
        const auto r = resource->volumeIndices.find(light.sourceId);
        if (r == resource->volumeIndices.end() || !resource->volumeInstances ||
            r->second >= resource->volumeInstances->size())
            return missing("the record");
        // The index was checked against the instance count above, and the record has to be read
        // before the slot can be computed from its resourceIdx.
        e.volume = resource->volumeInstances->read(r->second);
        // Each resource owns kVolumeGridSlots consecutive slots, with the mixture at offset 6.
        // Widening before the multiplication keeps a large index from wrapping in 32 bits.
        const size_t slot = static_cast<size_t>(e.volume.resourceIdx) * kVolumeGridSlots + 6u;
        if (!resource->textureBindless || !resource->textureBindless->view().has_buffer(slot))
            return missing("the emission mixture");
        const BufferView<float> mixture = resource->textureBindless->buffer<float>(slot);
        if (mixture.size() < kVolumeLightFloats || mixture.data() == nullptr) return missing("the emission mixture");
        // The entry keeps its own copy, so sampling does not touch the device buffer again.
        e.shapeData.assign(mixture.data(), mixture.data() + kVolumeLightFloats);
        // This is the index of the volume's record, not the resourceIdx that located the mixture.
        c.dataIndex = static_cast<int32_t>(r->second);
        return true;
    }
    default: return true;
    }
}

// Each value is the distance from the light's position to the farthest point of its shape or
// stretched box, so it holds for any orientation. A cylinder with size.x 6 and size.y 4 gives
// sqrt(9 + 16) = 5; a torus of radii 2 and 0.5 gives 2.5. Types not listed get 0.
float LightUniformSampler::ShapeBoxHalfSize(const Entry &e) noexcept {
    const float3 &s = e.closure.size;
    switch (e.type) {
    case LIGHT_CYLINDER: return std::sqrt(0.25f * s.x * s.x + s.y * s.y);
    case LIGHT_TORUS: return s.x + s.y;
    case LIGHT_SDF: return 0.5f * length(s);
    case LIGHT_DISK: return s.x;
    default: return 0.0f;
    }
}

// How many numbers are drawn from `s2` depends on the type: one for a torus, one for a disk only
// when anySpotLight is set, and three per rejection attempt for an SDF light.
void LightUniformSampler::SampleOtherShape(const Entry &entry, LightSample &sample, const float3 &p, const float2 &u,
                                           SamplerState &s2) const {
    const LightShapeClosure &c = entry.closure;
    switch (entry.type) {
    case LIGHT_DOME: SampleDomeLight(sample, entry.domeImage.get(), c, p, u); break;
    case LIGHT_GAUSSIAN_SPLAT:
        SampleGSLight(sample, c.dataIndex >= 0 ? entry.shapeData.data() : nullptr, GaussianSplatObjects{}, p, s2);
        break;
    case LIGHT_DISK:
        // EvaluateOtherShape branches on the same flag; the two have to agree, or the evaluated
        // density would not be that of the sampling used.
        if (anySpotLight) SampleDiskLightMIS(sample, c, p, u, s2.get1D());
        else SampleDiskLight(sample, c, p, u);
        break;
    case LIGHT_TORUS: SampleTorusLight(sample, c, p, u, s2.get1D()); break;
    case LIGHT_SDF: SampleSDFLight(sample, c, p, s2); break;
    case LIGHT_CYLINDER: SampleCylinderLight(sample, c, p, u); break;
    case LIGHT_VOLUME: {
        // The volume material's emission is evaluated by the volume code;
        // here the light counts as emitting its light settings' emission.
        float3 point{};
        // The radiance is set only when a point was drawn. `point` is required by the call but not
        // used here.
        if (SampleVolumeLight(entry.volume, entry.shapeData.data(), sample, p, u, point))
            sample.radiance = float3{1.0f, 1.0f, 1.0f};
        break;
    }
    default: break;
    }
}

// `tMax` matters to splats alone. A type without a case, such as a volume light, leaves `e` as the
// caller passed it.
void LightUniformSampler::EvaluateOtherShape(const Entry &entry, LightEvaluation &e, const float3 &o, const float3 &w,
                                             float tMax) const {
    const LightShapeClosure &c = entry.closure;
    switch (entry.type) {
    case LIGHT_DOME: EvaluateDomeLight(e, entry.domeImage.get(), c, o, w); break;
    case LIGHT_GAUSSIAN_SPLAT:
        EvaluateGSLight(e, c.dataIndex >= 0 ? entry.shapeData.data() : nullptr, GaussianSplatObjects{}, o, w, tMax);
        break;
    case LIGHT_DISK:
        if (anySpotLight) EvaluateDiskLightMIS(e, c, o, w);
        else EvaluateDiskLight(e, c, o, w);
        break;
    case LIGHT_TORUS: EvaluateTorusLight(e, c, o, w); break;
    case LIGHT_SDF: EvaluateSDFLight(e, c, o, w); break;
    case LIGHT_CYLINDER: EvaluateCylinderLight(e, c, o, w); break;
    default: break;
    }
}

float3 LightUniformSampler::PortalRadiance(const float3 &p, const float3 &w) const {
    float3 acc{0.0f, 0.0f, 0.0f};
    const uint32_t n = static_cast<uint32_t>(entries.size());
    // Entries before finiteLightCount are skipped, so a dome counts only at or after that index.
    // The value 0xFFFFFFFF makes the loop empty and the result zero.
    for (uint32_t i = finiteLightCount == 0xFFFFFFFFu ? n : finiteLightCount; i < n; ++i) {
        const Entry &dome = entries[i];
        if (dome.type != LIGHT_DOME) continue;
        LightEvaluation e;
        EvaluateDomeLight(e, dome.domeImage.get(), dome.closure, p, w);
        // The evaluation gives only the dome's radiance factor, so it is multiplied by the
        // emission toward `w`; several domes add up.
        acc = acc + e.radiance * NodeEmission(dome, w);
    }
    return acc;
}

} // namespace orvane

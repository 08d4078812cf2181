/*
 * Evaluates the light of one splat object along a ray. The constructor looks up the object's
 * acceleration structure and records; when either is absent, accel stays null and the queries
 * return early without writing depth. Otherwise Gather fills a fixed-size list of the nearest
 * splats and Composite blends it front to back. The public queries share these two steps and
 * differ in what they do with each weighted colour.
 */
#include "Integrator/Internal/GaussianSplattingIntegrator/GaussianSplattingIntegrator.h"

#include "Integrator/Internal/GaussianSplattingIntegrator/SplatCallables.h"
#include "Internal/Records/DeviceResource.h"
#include "Internal/Utility/ColorTransform.h"

#include <orvane/compute/Accel.h>
#include <orvane/compute/BindlessArray.h>
#include <orvane/compute/Kernel.h>
#include <orvane/compute/RayQuery.h>

#include <algorithm>

namespace orvane {

using namespace compute;

namespace {

// The first splat light, whose lobe table the debug view shows.
constexpr const char *kDebugLight = "gsLight_0";
constexpr const char *kDebugAOV = "gsdebug";
constexpr uint32_t kDebugLobeFloats = kGSLightLobes * kGSLightLobeFloats;

// What the alpha test is asked (the renderer's fixed choice).
constexpr uint32_t kReserved = 2u;
constexpr float kMinResponse = 0.01f;
constexpr float kMinAlpha = 0.001f;

} // namespace

// The per-ray working set, sorted by ascending depth; the first empty entry
// ends the list.
struct GaussianSplattingIntegrator::Entries {
    // The three arrays share one index. An unused entry keeps tMax as its depth, so a nearer hit
    // sorts ahead of it without a separate test.
    uint indices[kEntries];
    float depths[kEntries];
    float4 colours[kEntries]; // ACEScg colour, alpha along the ray
};

// Keeps pointers into the resource, which must therefore outlive this object.
GaussianSplattingIntegrator::GaussianSplattingIntegrator(const std::string &name, const DeviceResource *resource)
    : resource{resource}, name{name} {
    if (resource == nullptr) return;
    const auto a = resource->geometry.splatAccels.find(name);
    const auto d = resource->geometry.splatData.find(name);
    if (a == resource->geometry.splatAccels.end() || d == resource->geometry.splatData.end()) return;
    accel = &a->second;
    records = d->second.view();

    // Without a registered lobe table the view has nothing to show and
    // records nothing.
    const auto slot = resource->textures.textureSlots.find(LightDistributionKey(kDebugLight));
    if (slot == resource->textures.textureSlots.end() || !resource->textures.textureBindless) return;
    auto accessor = std::make_shared<const AOVAccessor>(resource);
    const AOVAccessor::Slot aov = accessor->Find(kDebugAOV);
    if (!aov) return;
    // Set only after the checks above have passed, so a non-null debugAccessor also tells that the
    // other debug members are filled.
    debugAccessor = std::move(accessor);
    debugSlot = aov;
    debugBindless = resource->textures.textureBindless.get();
    debugLobeSlot = slot->second;
}

// Works in two passes: the ray query collects splat indices by surface distance, then each
// collected splat is read and given its colour and alpha. Returns false only without an
// acceleration structure.
bool GaussianSplattingIntegrator::Gather(const float3 &origin, const float3 &direction, float tMax, bool clampColour,
                                         Entries &e) const {
    if (accel == nullptr) return false;
    for (uint32_t k = 0; k < kEntries; ++k) {
        e.indices[k] = kEmptyEntry;
        e.depths[k] = tMax;
    }
    const Ray ray = make_ray(origin, direction, kMinDistance, tMax);
    // The handler commits no hit, so the query goes on past each candidate, and the list has to
    // cope with hits in any order.
    accel->query_all(ray, 255u)
        .on_surface_candidate([&e, tMax](SurfaceCandidate &c) {
            float d = c.hit().committed_ray_t;
            uint s = c.hit().inst;
            // The last entry is the farthest held, or tMax while there is room, so a hit that does
            // not beat it cannot enter.
            if (!(d < e.depths[kEntries - 1])) return;
            // One entry per splat, at its nearest hit: a farther face of a
            // splat already held is dropped, a nearer one takes its place.
            for (uint32_t k = 0; k < kEntries && e.indices[k] != kEmptyEntry; ++k) {
                if (e.indices[k] != s) continue;
                if (!(d < e.depths[k])) return;
                // Closes the gap so that the list stays sorted for the insertion below. With A at
                // 2, B at 5 and C at 7, a new hit of B at 1 first leaves A, C and then gives B, A,
                // C.
                for (uint32_t j = k; j + 1 < kEntries; ++j) {
                    e.indices[j] = e.indices[j + 1];
                    e.depths[j] = e.depths[j + 1];
                }
                e.indices[kEntries - 1] = kEmptyEntry;
                e.depths[kEntries - 1] = tMax;
                break;
            }
            // After the first swap, d and s carry the displaced entry onward, and the last one
            // drops off a full list. Inserting 3 into 2, 5, tMax gives 2, 3, 5.
            for (uint32_t k = 0; k < kEntries; ++k)
                if (d < e.depths[k]) {
                    std::swap(d, e.depths[k]);
                    std::swap(s, e.indices[k]);
                }
        })
        .trace();

    for (uint32_t i = 0; i < kEntries; ++i) {
        if (e.indices[i] == kEmptyEntry) break;
        // The instance number of the hit doubles as the record number, so instances and records
        // must keep the same order. The offset is in bytes.
        const SplatGaussian splat = records.read<SplatGaussian>(size_t{e.indices[i]} * sizeof(SplatGaussian));
        float hitDistance = 0.0f;
        bool hit = false;
        const float alpha = gaussian_alpha_hit_3dgrut(splat, origin, direction, kReserved, kMinResponse, kMinAlpha,
                                                      true, hitDistance, hit);
        if (!hit) {
            // The index stays set, because an empty one would end the list and hide the splats
            // behind; alpha 0 leaves the transmittance unchanged.
            e.colours[i] = float4{0.0f};
            continue;
        }
        const float3 colour = splat.radiance.xyz();
        const float m = std::max(colour.x, std::max(colour.y, colour.z));
        // Scales all channels by one factor to keep their ratios: (2, 1, 0.5) becomes (1, 0.5,
        // 0.25). This happens before the change of colour space.
        const float f = clampColour && m > 1.0f ? 1.0f / m : 1.0f;
        e.colours[i] = float4{TransformColorLinearToACEScg(colour * f), alpha};
        // The list is not sorted again: blending keeps the order of the surface hits, and this
        // distance is the one Composite reports.
        e.depths[i] = hitDistance;
    }
    return true;
}

// Front-to-back compositing of gathered entries: step(entry, weighted
// colour, weight) says whether the entry counts, and depth moves to each
// entry that does. Stops at the first empty entry or once the
// transmittance falls below the cut-off.
template <typename Step>
void GaussianSplattingIntegrator::Composite(const Entries &e, float tMax, float &depth, Step &&step) {
    depth = tMax;
    float T = 1.0f;
    for (uint32_t i = 0; i < kEntries; ++i) {
        if (e.indices[i] == kEmptyEntry) break;
        const float a = e.colours[i].w;
        // Two entries of alpha 0.5 get weights 0.5 and 0.25 and leave T at 0.25.
        const float w = T * a;
        if (step(e.indices[i], e.colours[i].xyz() * w, w)) depth = e.depths[i];
        T *= 1.0f - a;
        // Tested after the step, so the entry that crosses the cut-off still counts.
        if (T < kTransmittanceCutoff) break;
    }
}

// The flag both clamps bright colours and turns on the debug record. The returned depth is that of
// the farthest entry blended with a positive weight, or tMax if there is none.
float3 GaussianSplattingIntegrator::Radiance(const float3 &origin, const float3 &direction, const float &maxDistance,
                                             float &depth, bool flag) const {
    const float tMax = maxDistance;
    float3 radiance{0.0f};
    if (accel == nullptr) return radiance;
    if (flag && debugAccessor) WriteDebug(origin, direction);
    Entries e;
    Gather(origin, direction, tMax, flag, e);
    Composite(e, tMax, depth, [&radiance](uint, const float3 &c, float w) {
        if (!(w > 0.0f)) return false;
        radiance = radiance + c;
        return true;
    });
    return radiance;
}

// The other splats still dim the chosen one, so the result is its share of what Radiance returns
// for the same flag. A splat not in the list gives black and a depth of tMax.
float3 GaussianSplattingIntegrator::RadianceForGaussian(uint splatIndex, const float3 &origin,
                                                        const float3 &direction, const float &maxDistance,
                                                        float &depth, bool flag) const {
    const float tMax = maxDistance;
    float3 radiance{0.0f};
    if (accel == nullptr) return radiance;
    Entries e;
    Gather(origin, direction, tMax, flag, e);
    Composite(e, tMax, depth, [&radiance, splatIndex](uint index, const float3 &c, float w) {
        if (!(w > 0.0f) || index != splatIndex) return false;
        radiance = radiance + c;
        return true;
    });
    return radiance;
}

// Hands over the weighted colours front to back, including those of zero weight. Each visited
// entry counts, so depth ends at the last one visited, even with an empty callback.
void GaussianSplattingIntegrator::RadianceWithCallback(const float3 &origin, const float3 &direction,
                                                       const float &maxDistance, float &depth, bool flag,
                                                       std::function<void(float3, uint)> callback) const {
    const float tMax = maxDistance;
    if (accel == nullptr) return;
    Entries e;
    Gather(origin, direction, tMax, flag, e);
    Composite(e, tMax, depth, [&callback](uint index, const float3 &c, float) {
        if (callback) callback(c, index);
        return true;
    });
}

float3 GaussianSplattingIntegrator::Radiance(const float3 &origin, const float3 &direction, float tMax,
                                             float &distance) const {
    // Passing false leaves colours unclamped and writes no debug value.
    return Radiance(origin, direction, tMax, distance, false);
}

void GaussianSplattingIntegrator::WriteDebug(const float3 &origin, const float3 &direction) const {
    const BufferView<float> table = debugBindless->buffer<float>(debugLobeSlot);
    // The loop below reads the table through a raw pointer, so a shorter table must be turned away
    // here.
    if (table.size() < kDebugLobeFloats) return;
    const float *f = table.data();
    float sum = 0.0f;
    for (uint32_t k = 0; k < kGSLightLobes; ++k, f += kGSLightLobeFloats) {
        // A one-lobe mixture of weight 1 is its lobe.
        AnisotropicG3D g{};
        g.mu = float3{f[0], f[1], f[2]};
        g.u = float3{f[3], f[4], f[5]};
        g.v = float3{f[6], f[7], f[8]};
        g.scale = float3{f[9], f[10], f[11]};
        // The third axis is not read from the table but follows from u and v.
        g.n = cross(g.u, g.v);
        g.observation_point = origin;
        sum += g.pdf_directional(direction);
    }
    const uint3 id = dispatch_id();
    const uint3 size = dispatch_size();
    // Row by row: pixel (3, 2) of a dispatch 100 wide goes to index 203.
    debugAccessor->SetValue(debugSlot, id.y * size.x + id.x, float4{sum, sum, sum, 1.0f});
}

} // namespace orvane

// Dividing by dot(d, d) lets d have any non-zero length: p = (3, 4, 0), o = 0 and d = (2, 0, 0)
// give s = 1.5 and the point (3, 0, 0). s is not clamped, so a point behind o lands behind it.
orvane::compute::float3 project_point_to_ray(const orvane::compute::float3 &p, const orvane::compute::float3 &o,
                                             const orvane::compute::float3 &d) noexcept {
    const orvane::compute::float3 v = p - o;
    const float s = orvane::compute::dot(v, d) / orvane::compute::dot(d, d);
    return o + d * s;
}

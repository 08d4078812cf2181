/*
 * Chooses a light from a table that holds the finite lights first and the infinite ones after
 * them, samples its shape and emission toward a shading point, and evaluates the lights that a
 * scattered ray meets. finiteLightCount is the border between the two groups, and the choice, the
 * densities and the ray evaluation all rely on that order. A sample passes through choice, shape
 * and emission in turn, each step reading what the one before wrote. Ray evaluation weighs each
 * light's density against the BSDF's and hands the result to a callback.
 */
#include "Integrator/Internal/LightSampler/LightUniformSampler.h"

#include "Integrator/Internal/LightSampler/Lights/LightShapes.h"
#include "Integrator/Internal/Sampler/SamplerState.h"
#include "Internal/Records/ShaderGlobals.h"
#include "Internal/Utility/Warp.h"
#include "Internal/Records/DeviceResource.h"
#include "Integrator/Internal/MaterialHandler/PlanBinding.h"
#include "Scene/Internal/LightNodes/LightNode.h"

#include <orvane/compute/Accel.h>
#include <orvane/compute/Ray.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvane {

using namespace compute;

namespace {

// Steps of a scattered ray's walk over the surfaces in front of it; a bound
// only against pathological geometry (every step advances by 1e-5 at least).
constexpr int kMaxMeshLightSteps = 4096;

} // namespace

// Must agree with SampleLightIndex, which multiplies the same factors as it draws. With 4 finite
// lights beside infinite ones, each finite light has 0.5 / 4 = 0.125, and an infinite light that
// its own choice takes with probability 0.2 has 0.5 * 0.2 = 0.1. When only one kind exists the
// factor 0.5 drops out.
float LightUniformSampler::SelectionPdf(uint lightIndex) const noexcept {
    const uint32_t n = static_cast<uint32_t>(entries.size()), p = finiteLightCount;
    if (lightIndex >= n) return 0.0f;
    if (p == n) return 1.0f / static_cast<float>(n);
    if (p == 0u) return infiniteChoice.Probability(lightIndex);
    return lightIndex < p ? 0.5f / static_cast<float>(p) : 0.5f * infiniteChoice.Probability(lightIndex);
}

// Draws from the second sampler alone, and only once, so an empty table consumes no number.
uint LightUniformSampler::SampleLightIndex(const ShaderGlobals &, SamplerState &, SamplerState &b, float &pdf) const {
    const uint32_t n = static_cast<uint32_t>(entries.size());
    if (n == 0u) {
        pdf = 0.0f;
        return 0u;
    }
    const uint32_t p = finiteLightCount;
    pdf = 1.0f;
    float u = b.get1D();
    bool infinite = false;
    if (p < n) {
        if (p != 0u) {
            pdf = 0.5f;
            if (u > 0.5f) {
                // One number serves both choices: the half that picked the kind is stretched back
                // to the full range. With 5 finite lights, u = 0.3 becomes 0.6 and picks light 3;
                // u = 0.75 goes to the infinite lights as 0.5.
                u = (u - 0.5f) * 2.0f;
                infinite = true;
            } else {
                u = u * 2.0f;
            }
        } else {
            infinite = true;
        }
    }
    // Rounding (and u = 0.5 exactly, which becomes 1) must not step past the
    // chosen kind's last light.
    if (infinite) {
        // Infinite lights are not equally likely: Pick returns the table index together with that
        // light's own probability, which joins the 0.5 already in pdf if finite lights exist too.
        float probability = 0.0f;
        const uint32_t index = infiniteChoice.Pick(u, probability);
        pdf *= probability;
        return index;
    }
    pdf *= 1.0f / static_cast<float>(p);
    return std::min(static_cast<uint32_t>(u * static_cast<float>(p)), p - 1u);
}

void LightUniformSampler::SampleLightEmission(const DeviceResource *resource, LightSample &sample,
                                              const ShaderGlobals &globals, SamplerState &s1,
                                              SamplerState &s2) const {
    // Cleared before the choice because the later steps can return early, for an unlinked light
    // for instance, and the emission step multiplies the radiance it finds. An early return then
    // leaves a black sample with density 0.
    sample.rayOffset = 0.0f;
    sample.pdf = 0.0f;
    sample.radiance = float3{0.0f, 0.0f, 0.0f};
    if (entries.empty()) {
        sample.selectionPdf = 0.0f;
        return;
    }
    // The samplers are passed in swapped order. SampleLightIndex reads its second one, so the
    // choice takes its number from s1, and the shape's 2-D sample follows from s1 as well.
    // Swapping them back would change which random numbers each step gets.
    sample.lightIndex = SampleLightIndex(globals, s2, s1, sample.selectionPdf);
    if (sample.selectionPdf > 0.0f) SampleLightEmission(resource, sample.lightIndex, sample, globals, s1, s2);
}

// For a light the caller has already chosen; selectionPdf is not touched. An index past the table
// leaves the sample as it came, and an unlinked light leaves its pdf and radiance, so the caller
// sets those beforehand.
void LightUniformSampler::SampleLightEmission(const DeviceResource *, uint lightIndex, LightSample &sample,
                                              const ShaderGlobals &globals, SamplerState &s1,
                                              SamplerState &s2) const {
    if (lightIndex >= entries.size()) return;
    const Entry &entry = entries[lightIndex];
    // The shape comes first, since the emission is evaluated for the direction, distance and uv it
    // writes and multiplies its radiance.
    SampleLightShape(entry, sample, globals, s1, s2);
    EvaluateLightNodeEmission(entry, sample, globals);
}

// Scales the radiance already in the sample rather than setting it, so it may run only once per
// sample.
void LightUniformSampler::EvaluateLightNodeEmission(const Entry &entry, LightSample &sample,
                                                    const ShaderGlobals &globals) const noexcept {
    // The light's own emission toward the point; a portal passes the dome
    // lights seen through it instead.
    if (anyPortalLight && entry.closure.portal != 0u)
        sample.radiance = sample.radiance * PortalRadiance(float3{0.0f, 0.0f, 0.0f}, sample.direction);
    else
        sample.radiance =
            sample.radiance * NodeEmission(entry, globals.position, sample.direction, sample.distance, sample.uv);
}

void LightUniformSampler::SampleLightShape(const Entry &entry, LightSample &sample, const ShaderGlobals &globals,
                                           SamplerState &s1, SamplerState &s2) const {
    // The shape's 2-D sample is drawn first, whatever the light.
    const float2 u = s1.get2D();
    SampleLightShape(entry, sample, globals, u, s2);
}

// Takes the 2-D number from the caller, for those that draw it themselves; s2 is still handed on
// to the shape.
void LightUniformSampler::SampleLightShape(const Entry &entry, LightSample &sample, const ShaderGlobals &globals,
                                           const float2 &u, SamplerState &s2) const {
    sample.rayOffset = 0.0f;
    const LightShapeClosure &c = entry.closure;
    if (!Linked(c, globals.lightingSet)) return;
    SampleEntryShape(entry, shapeContext, sample, globals, u, s2);
    if (entry.choiceDensity != 1.0f) {
        // Both are scaled, so their quotient stays the same: pdf 2 and radiance 3 with a
        // choiceDensity of 0.1 become 0.2 and 0.3, still 1.5. What changes is the density that the
        // weighting against scattered rays sees.
        sample.pdf *= entry.choiceDensity;
        sample.radiance = sample.radiance * entry.choiceDensity;
    }
    FinishLightShape(entry, sample);
}

// For an index past the table the result is 0 and closure is left unwritten.
uint LightUniformSampler::FillLightShape(uint lightIndex, const DeviceResource *, LightShapeClosure &closure) const {
    if (lightIndex >= entries.size()) return 0u;
    closure = entries[lightIndex].closure;
    return entries[lightIndex].type;
}

float3 LightUniformSampler::EvaluateLightEmission(const DeviceResource *, uint lightIndex, float2 uv,
                                                  const float3 &towardLight) const {
    if (lightIndex >= entries.size()) return float3{0.0f, 0.0f, 0.0f};
    // There is no shading point here, so the query is made from the origin, with 1e10 as the
    // distance to the light.
    return NodeEmission(entries[lightIndex], float3{0.0f, 0.0f, 0.0f}, towardLight, 1e10f, uv);
}

LightEmitter LightUniformSampler::EmitLight(uint lightIndex, const float2 &u) const {
    if (lightIndex >= entries.size()) return {};
    return EmitEntryShape(entries[lightIndex], shapeContext, u);
}

// Requires an entry whose emission depends on the query: without a plan, shapedEmission is
// dereferenced unchecked. Where both are present the plan is used.
float3 LightUniformSampler::QueryEmission(const Entry &entry, const float3 &point, const float3 &rayDirection,
                                          float distance, const float2 &uv) const noexcept {
    const LightShapeClosure &c = entry.closure;
    if (!entry.emissionPlan) return ShapedRadiance(*entry.shapedEmission, c.direction, rayDirection);
    const ShaderGlobals query = MakeLightQuery(point, rayDirection, distance, uv, c.direction, c.up);
    ShadingPoint run;
    // The shading point holds only a pointer to query, which therefore has to outlive the Run call
    // below.
    run.globals = &query;
    BindPlanParameters(planResource, run);
    return entry.emissionPlan->Run(run).xyz();
}

void LightUniformSampler::EvaluateScatterLight(const ShaderGlobals &globals, const DeviceResource *resource,
                                               const float3 &o, const float3 &w, float tMax, float bsdfPdf,
                                               ScatterLightCallback callback, uint s, uint shadowSet, bool skipLocal,
                                               bool useMultiplierW) const {
    EvaluateScatterSegment(globals, resource, o, w, 0.0f, tMax, bsdfPdf, callback, s, shadowSet, skipLocal,
                           useMultiplierW);
}

void LightUniformSampler::EvaluateScatterSegment(const ShaderGlobals &, const DeviceResource *resource,
                                                 const float3 &o, const float3 &w, float tMin, float tMax,
                                                 float bsdfPdf, ScatterLightCallback callback, uint s, uint,
                                                 bool skipLocal, bool useMultiplierW) const {
    if (entries.empty()) return;
    // Most segments miss every light: where boxes are the only way to a
    // light, the union of the boxes answers for them before any other work.
    if (foundByBoxesOnly && lightBoxes.MissesRoot(o, w, tMax)) return;
    // The box test above knows only tMax. Lights that lie before tMin are sorted out later, by
    // their distance.
    EvaluateSegmentLights(resource, o, w, tMin, tMax, bsdfPdf, callback, s, skipLocal, useMultiplierW);
}

// Runs up to four searches, A to D, one for each way a ray can reach a light, and may call the
// callback many times. skipLocal drops A and C, the finite lights, while B and D still run.
// Distances are measured from o, except in B, which moves the origin to the segment's start.
void LightUniformSampler::EvaluateSegmentLights(const DeviceResource *resource, const float3 &o, const float3 &w,
                                                float tMin, float tMax, float bsdfPdf, ScatterLightCallback callback,
                                                uint s, bool skipLocal, bool useMultiplierW) const {
    // The single exit for all four searches. e.pdf must be final by this point, choiceDensity
    // included, because it sets the weight. The two multipliers scale two separate colours for the
    // callback, while the optional w factor scales both.
    const auto contribute = [&](const Entry &entry, const LightEvaluation &e, float3 col) {
        col = col * kernel_math::PowerHeuristic(bsdfPdf, e.pdf);
        if (useMultiplierW) col = col * entry.closure.multipliers.w;
        callback(col * entry.closure.multipliers.x, col * entry.closure.multipliers.y, entry.closure.lightGroup);
    };
    const uint32_t n = static_cast<uint32_t>(entries.size()), p = finiteLightCount;
    const LightShapeContext &context = shapeContext;
    constexpr uint32_t alongRay = LightTypesReachedBy(LightReach::alongRay);
    // Only infinite lights that a ray reaches once it has left the scene
    // (a sun and sky): a segment that ends at a surface meets none.
    if (p == 0u && (typeMask & alongRay) == 0u && tMax < kInfiniteLightDistance) return;

    // A. Mesh lights: walk the surfaces in front of the ray; consecutive hits
    // on one instance count once.
    if (!skipLocal && (typeMask & (1u << MeshLightShape::type)) != 0u && resource != nullptr &&
        !resource->geometry.accels.empty()) {
        float t0 = tMin;
        uint32_t lastInstance = 0xFFFFFFFFu;
        for (int step = 0; step < kMaxMeshLightSteps; ++step) {
            CommittedHit hit{0u, 0u, float2{}, HitType::miss, 0.0f};
            uint32_t hitId = 0xFFFFFFFFu;
            // The origin stays at o and only the lower bound moves, so each hit distance is the
            // full distance from o, as the light evaluation needs.
            const Ray ray = make_ray(o, w, t0, tMax);
            for (size_t k = 0; k < resource->geometry.accels.size(); ++k) {
                const auto &accel = resource->geometry.accels[k];
                if (!accel || accel->instance_count() == 0u) continue;
                const CommittedHit h = accel->trace_closest(ray, 32u);
                // Keeps the nearest hit over all the acceleration structures; at equal distance
                // the earlier structure wins.
                if (h.miss() || (!hit.miss() && h.committed_ray_t >= hit.committed_ray_t)) continue;
                hit = h;
                // Instance numbers repeat between structures, so the number is combined with k
                // before it is compared with the mesh lights' instances.
                hitId = GlobalInstanceId(static_cast<uint32_t>(k), h.inst);
            }
            if (hit.miss()) break;
            const float t = hit.committed_ray_t;
            // Steps just past this surface, or the next trace could return the same hit again and
            // the walk would not advance.
            t0 = t + 1e-5f;
            // Compares with the previous hit only, not with all earlier ones. Hits on instances 7,
            // 7, 9, 7 evaluate 7 at the first and the fourth. A hit that is not a triangle also
            // becomes the previous one.
            if (hitId == lastInstance) continue;
            lastInstance = hitId;
            if (!hit.is_triangle()) continue;
            // The search goes on after a match, so if several table entries name this instance,
            // each linked one contributes.
            for (const auto &[instance, index] : meshLightInstances) {
                if (instance != hitId) continue;
                const Entry &entry = entries[index];
                if (!Linked(entry.closure, s)) continue;
                LightEvaluation e;
                float3 normal{};
                EvaluateMeshLight(e, entry.mesh, entry.closure, hit.prim, hit.bary, t, w, normal);
                // Written as a negation so that a NaN density is rejected along with zero and
                // negative ones.
                if (!(e.pdf > 0.0f)) continue;
                const float3 col = e.radiance * NodeEmission(entry, o, w, t, e.uv) *
                                   MeshLightShape::MaterialEmission(entry, context, s, o + w * t, normal, e.uv, w);
                contribute(entry, e, col);
            }
        }
    }

    // B. The first light found along the whole ray, a Gaussian-splat light
    // (no link test). What it gathers lies along the segment itself, so it is
    // evaluated from the segment's start.
    static_assert((alongRay & ~LightShapes::infiniteTypes) == 0u, "only infinite lights are searched here");
    if ((typeMask & alongRay) != 0u) {
        const float3 start = o + w * tMin;
        const float length = tMax - tMin;
        for (uint32_t i = p == 0xFFFFFFFFu ? 0u : p; i < n; ++i) {
            const Entry &entry = entries[i];
            if (((alongRay >> entry.type) & 1u) == 0u) continue;
            LightEvaluation e;
            EvaluateEntryShape<LightReach::alongRay>(entry, context, e, start, w, length);
            // Only the density is scaled, unlike in SampleLightShape. The weight has to see the
            // density that the light's samples report, while a ray that found the light by itself
            // carries its full radiance.
            e.pdf *= entry.choiceDensity;
            // The distance counts from start, so it is compared with length and not with tMax: a
            // segment from 2 to 10 accepts distances up to 8.
            if (e.pdf > 0.0f && e.distance <= length)
                contribute(entry, e, e.radiance * NodeEmission(entry, start, w, e.distance, e.uv));
            // Ends the search at the first light of this kind, even when it contributed nothing.
            break;
        }
    }

    // C. The other finite lights, those whose boxes the segment meets.
    if (!skipLocal && p != 0xFFFFFFFFu) {
        // k indexes entries directly, so the boxes must stay in the order of the table's finite
        // lights.
        lightBoxes.Query(o, w, tMax, [&](uint32_t k) {
            const Entry &entry = entries[k];
            if (!Linked(entry.closure, s)) return;
            LightEvaluation e;
            EvaluateEntryShape<LightReach::box>(entry, context, e, o, w, tMax);
            // Only lights past the segment's start and before the next surface.
            if (!(e.distance <= tMax && e.distance > tMin && e.pdf > 0.0f)) return;
            float3 col{0.0f, 0.0f, 0.0f};
            // A portal keeps its own shape radiance, density and multipliers; only the node
            // emission is replaced by what the domes send along the ray.
            if (!(anyPortalLight && entry.closure.portal != 0u))
                col = e.radiance * NodeEmission(entry, o, w, e.distance, e.uv);
            else col = e.radiance * PortalRadiance(o, w);
            contribute(entry, e, col);
        });
    }

    // D. Infinite lights, once the ray has left the scene.
    if (p < n && (typeMask & LightTypesReachedBy(LightReach::escape)) != 0u && tMax >= kInfiniteLightDistance) {
        // Every linked light here contributes, with no stop at the first: a ray that leaves the
        // scene can gather a sun and a sky together.
        for (uint32_t i = p; i < n; ++i) {
            const Entry &entry = entries[i];
            if (!Linked(entry.closure, s)) continue;
            LightEvaluation e;
            EvaluateEntryShape<LightReach::escape>(entry, context, e, o, w, tMax);
            if (!(e.pdf > 0.0f)) continue;
            e.pdf *= entry.choiceDensity;
            contribute(entry, e, e.radiance * NodeEmission(entry, o, w, e.distance, e.uv));
        }
    }
}

// Sums the dome lights along w, passing over other infinite lights. The domes' own densities are
// dropped, because the portal's density is what the caller weighs with. Without a dome the result
// is black, and so is the portal.
float3 LightUniformSampler::PortalRadiance(const float3 &p, const float3 &w) const {
    float3 acc{0.0f, 0.0f, 0.0f};
    const uint32_t n = static_cast<uint32_t>(entries.size());
    for (uint32_t i = finiteLightCount == 0xFFFFFFFFu ? n : finiteLightCount; i < n; ++i) {
        const Entry &dome = entries[i];
        if (dome.type != LIGHT_DOME) continue;
        LightEvaluation e;
        EvaluateDomeLight(e, dome.domeImage.get(), dome.closure, p, w);
        acc = acc + e.radiance * NodeEmission(dome, p, w, e.distance, e.uv);
    }
    return acc;
}

} // namespace orvane

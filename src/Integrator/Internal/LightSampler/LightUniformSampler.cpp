#include "Integrator/Internal/LightSampler/LightUniformSampler.h"

#include "Integrator/Internal/LightSampler/Lights/Lighting.h"
#include "Integrator/Internal/Sampler/SamplerState.h"
#include "Internal/Records/ShaderGlobals.h"
#include "Internal/Logger.h"
#include "Internal/Utility/ColorTransform.h"
#include "Internal/Utility/PackedVertex.h"
#include "Internal/Utility/Warp.h"
#include "Internal/Records/DeviceResource.h"
#include "Scene/Light.h"

#include <orvane/compute/Accel.h>
#include <orvane/compute/Ray.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvane {

using namespace compute;

namespace {

constexpr float kSqrt3 = 1.7320508f;
constexpr float kDegToRad = 0.017453292f;
// Steps of a scattered ray's walk over the surfaces in front of it; a bound
// only against pathological geometry (every step advances by 1e-5 at least).
constexpr int kMaxMeshLightSteps = 4096;

bool ShapeAvailable(int32_t type) {
    return type >= Light::POINT && type <= Light::GAUSSIAN_SPLAT;
}

float3 SafeNormalize(const float3 &v, const float3 &fallback) {
    const float l = length(v);
    return l > 0.0f && std::isfinite(l) ? v / l : fallback;
}

float3 TransformPoint(const float4x4 &m, const float3 &p) {
    // Only the affine 3x4 part: the device build stores an instance number
    // in the last row of instance matrices.
    return m[0].xyz() * p.x + m[1].xyz() * p.y + m[2].xyz() * p.z + m[3].xyz();
}

// World-space triangles of the mesh instance a mesh light is bound to.
bool SnapshotMeshLight(const Light &light, const DeviceResource *resource, std::vector<MeshLightTriangle> &out,
                       uint32_t &instanceId, uint32_t &materialIndex, bool &hasUv) {
    if (resource == nullptr) return false;
    const auto ids = resource->meshInstanceIds.find(light.sourceId);
    const auto tris = resource->meshTriangles.find(light.sourceId);
    const auto pos = resource->meshPositions.find(light.sourceId);
    if (ids == resource->meshInstanceIds.end() || ids->second.y == 0u || tris == resource->meshTriangles.end() ||
        pos == resource->meshPositions.end() || !tris->second || !pos->second)
        return false;
    instanceId = ids->second.x;
    const uint32_t k = instanceId >> 24u, inst = instanceId & 0xFFFFFFu;
    if (k >= resource->accels.size() || !resource->accels[k] || inst >= resource->accels[k]->instance_count())
        return false;
    const float4x4 m = resource->accels[k]->instance_transform(inst);

    materialIndex = 0;
    hasUv = false;
    const auto entity = resource->geometryTables.meshEntityRecords.find(light.sourceId);
    if (entity != resource->geometryTables.meshEntityRecords.end()) {
        materialIndex = entity->second.materialIdx;
        hasUv = (entity->second.meshFlags & MESH_ATTRIBUTE_UV) != 0u;
    }
    const compute::Buffer<VertexAttribute> *attributes = nullptr;
    if (hasUv) {
        const auto a = resource->meshVertexAttributes.find(light.sourceId);
        if (a != resource->meshVertexAttributes.end() && a->second) attributes = a->second.get();
    }
    const auto &triangles = *tris->second;
    const auto &positions = *pos->second;
    if (attributes != nullptr && attributes->size() < 3u * triangles.size()) attributes = nullptr;
    hasUv = attributes != nullptr;

    out.clear();
    out.reserve(triangles.size());
    for (size_t i = 0; i < triangles.size(); ++i) {
        const Triangle t = triangles.read(i);
        if (t.i0 >= positions.size() || t.i1 >= positions.size() || t.i2 >= positions.size()) return false;
        MeshLightTriangle w;
        w.p0 = TransformPoint(m, positions.read(t.i0));
        w.p1 = TransformPoint(m, positions.read(t.i1));
        w.p2 = TransformPoint(m, positions.read(t.i2));
        if (attributes != nullptr) {
            w.uv0 = attributes->read(3u * i).uv;
            w.uv1 = attributes->read(3u * i + 1u).uv;
            w.uv2 = attributes->read(3u * i + 2u).uv;
        }
        out.push_back(w);
    }
    return !out.empty();
}

// Slab test of the segment [0, tMax] of the ray against a box.
bool SegmentMeetsBox(const float3 &o, const float3 &w, float tMax, const float3 &lower, const float3 &upper) {
    float t0 = 0.0f, t1 = tMax;
    for (int a = 0; a < 3; ++a) {
        const float inv = 1.0f / w[a];
        float tn = (lower[a] - o[a]) * inv, tf = (upper[a] - o[a]) * inv;
        if (tn > tf) std::swap(tn, tf);
        // NaN (a zero direction component exactly on a slab face) keeps the
        // interval: the box stays a candidate.
        if (tn > t0) t0 = tn;
        if (tf < t1) t1 = tf;
        if (t0 > t1) return false;
    }
    return true;
}

} // namespace

void LightUniformSampler::Build(compute::Device *, const DeviceResource *resource) {
    static const std::vector<std::shared_ptr<Light>> none;
    BuildFromLights(resource != nullptr ? resource->lights : none, resource);
}

void LightUniformSampler::BuildFromLights(const std::vector<std::shared_ptr<Light>> &lights,
                                          const DeviceResource *resource) {
    entries.clear();
    meshLightInstances.clear();
    typeMask = 0;
    finiteLightCount = 0xFFFFFFFFu;
    anySpotLight = anyPortalLight = false;
    if (lights.empty()) return;

    std::vector<Entry> finite, infinite;
    for (const std::shared_ptr<Light> &light : lights) {
        if (!light) continue;
        const int32_t type = light->type;
        if (!ShapeAvailable(type)) {
            logger::warning("light '{}': light type {} is not supported yet; the light is left out", light->name,
                            type);
            continue;
        }
        Entry e;
        e.light = light;
        e.type = static_cast<uint32_t>(type);
        LightShapeClosure &c = e.closure;
        c.position = light->position;
        c.direction = SafeNormalize(light->dir, float3{0.0f, 0.0f, 1.0f});
        // The rectangle's frame needs a unit height axis perpendicular to
        // the normal.
        c.up = SafeNormalize(light->up - dot(light->up, c.direction) * c.direction, float3{0.0f, 0.0f, 0.0f});
        if (dot(c.up, c.up) == 0.0f) {
            kernel_math::Onb frame;
            frame.Construct(c.direction);
            c.up = frame.binormal;
        }
        c.size = float3{light->size.x, light->size.y, light->spot ? light->spotAngle : 180.0f};
        c.dataIndex = -1;
        c.multipliers = light->multipliers;
        c.castShadow = light->castShadow ? 1u : 0u;
        c.portal = light->portal ? 1u : 0u;
        c.linkMask = 0xFFFFFFFFu;
        if (resource != nullptr) {
            const auto g = resource->lightGroups.find(light->group);
            c.lightGroup = g != resource->lightGroups.end() ? g->second : 0u;
            for (const std::string &set : light->excludeSets) {
                const auto s = resource->lightLinkSets.find(set);
                if (s == resource->lightLinkSets.end()) continue;
                // The link mask has 32 bits: sets from the 33rd on cannot be
                // excluded and stay lit.
                if (s->second < 32u) c.linkMask &= ~(1u << s->second);
                else logger::warning("light '{}': light-link set '{}' is beyond the first 32 sets; the light still "
                                     "lights it", light->name, set);
            }
        }

        if (type == Light::MESH) {
            uint32_t instanceId = 0, materialIndex = 0;
            bool hasUv = false;
            if (!SnapshotMeshLight(*light, resource, e.triangles, instanceId, materialIndex, hasUv)) {
                logger::warning("light '{}': its mesh '{}' is not on the device; the light is left out", light->name,
                                light->sourceId);
                continue;
            }
            c.dataIndex = static_cast<int32_t>(instanceId);
            c.size.x = static_cast<float>(e.triangles.size());
            e.mesh.count = static_cast<uint32_t>(e.triangles.size());
            e.mesh.materialIndex = materialIndex;
            e.mesh.hasUv = hasUv;
        }
        if (!SnapshotShapeData(e, resource)) continue;

        float3 color = light->color.xyz();
        if (light->temperature > 0.0f) color = color * ColorTemperatureToRGB(light->temperature);
        e.emission = light->intensity * color;
        e.spot = light->spot;
        if (e.spot) {
            const float outer = light->spotAngle * kDegToRad;
            e.spotCosOuter = std::cos(outer);
            e.spotCosInner = std::cos(outer * (1.0f - std::clamp(light->softness, 0.0f, 1.0f)));
        }

        anySpotLight |= light->spot;
        anyPortalLight |= light->portal;
        typeMask |= 1u << (e.type & 31u);
        if (IsInfiniteLightType(e.type)) {
            infinite.push_back(std::move(e));
            continue;
        }
        // A loose box around the light; mesh lights are found through the
        // scene's own structures and lights without shadows are never found
        // by a scattered ray, so their box lies out of reach.
        float3 centre = c.position;
        float half = std::max(kSqrt3 * std::max(c.size.x, c.size.y), ShapeBoxHalfSize(e));
        if (e.type == LIGHT_MESH || e.type == LIGHT_VOLUME || c.castShadow == 0u) {
            centre = float3{9e12f, 9e12f, 9e12f};
            half = 1e-7f;
        }
        e.boxLower = centre - float3{half, half, half};
        e.boxUpper = centre + float3{half, half, half};
        finite.push_back(std::move(e));
    }
    if (finite.empty() && infinite.empty()) return;

    finiteLightCount = static_cast<uint32_t>(finite.size());
    entries = std::move(finite);
    for (Entry &e : infinite) entries.push_back(std::move(e));
    for (uint32_t i = 0; i < entries.size(); ++i) {
        Entry &e = entries[i];
        if (e.type != LIGHT_MESH) continue;
        e.mesh.triangles = e.triangles.data();
        meshLightInstances.emplace_back(static_cast<uint32_t>(e.closure.dataIndex), i);
    }
}

float LightUniformSampler::SelectionPdf(uint lightIndex) const noexcept {
    const uint32_t n = static_cast<uint32_t>(entries.size()), p = finiteLightCount;
    if (lightIndex >= n) return 0.0f;
    if (p == n) return 1.0f / static_cast<float>(n);
    if (p == 0u) return 1.0f / static_cast<float>(n);
    return lightIndex < p ? 0.5f / static_cast<float>(p) : 0.5f / static_cast<float>(n - p);
}

uint LightUniformSampler::SampleLightIndex(const ShaderGlobals &, SamplerState &, SamplerState &b, float &pdf) const {
    const uint32_t n = static_cast<uint32_t>(entries.size());
    if (n == 0u) {
        pdf = 0.0f;
        return 0u;
    }
    const uint32_t p = finiteLightCount, i = n - p;
    pdf = 1.0f;
    float u = b.get1D();
    bool infinite = false;
    if (p < n) {
        if (p != 0u) {
            pdf = 0.5f;
            if (u > 0.5f) {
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
        pdf *= 1.0f / static_cast<float>(i);
        return std::min(p + static_cast<uint32_t>(u * static_cast<float>(i)), n - 1u);
    }
    pdf *= 1.0f / static_cast<float>(p);
    return std::min(static_cast<uint32_t>(u * static_cast<float>(p)), p - 1u);
}

void LightUniformSampler::SampleLightEmission(const DeviceResource *resource, LightSample &sample,
                                              const ShaderGlobals &globals, SamplerState &s1,
                                              SamplerState &s2) const {
    sample.rayOffset = 0.0f;
    sample.pdf = 0.0f;
    sample.radiance = float3{0.0f, 0.0f, 0.0f};
    if (entries.empty()) {
        sample.selectionPdf = 0.0f;
        return;
    }
    sample.lightIndex = SampleLightIndex(globals, s2, s1, sample.selectionPdf);
    if (sample.selectionPdf > 0.0f) SampleLightEmission(resource, sample.lightIndex, sample, globals, s1, s2);
}

void LightUniformSampler::SampleLightEmission(const DeviceResource *, uint lightIndex, LightSample &sample,
                                              const ShaderGlobals &globals, SamplerState &s1,
                                              SamplerState &s2) const {
    if (lightIndex >= entries.size()) return;
    const Entry &entry = entries[lightIndex];
    SampleLightShape(entry, sample, globals, s1, s2);
    EvaluateLightNodeEmission(entry, sample);
}

void LightUniformSampler::EvaluateLightNodeEmission(const Entry &entry, LightSample &sample) const noexcept {
    // The light's own emission toward the point; a portal passes the dome
    // lights seen through it instead.
    if (anyPortalLight && entry.closure.portal != 0u)
        sample.radiance = sample.radiance * PortalRadiance(float3{0.0f, 0.0f, 0.0f}, sample.direction);
    else sample.radiance = sample.radiance * NodeEmission(entry, sample.direction);
}

void LightUniformSampler::SampleLightShape(const Entry &entry, LightSample &sample, const ShaderGlobals &globals,
                                           SamplerState &s1, SamplerState &s2) const {
    // The shape's 2-D sample is drawn first, whatever the light.
    const float2 u = s1.get2D();
    SampleLightShape(entry, sample, globals, u, s2);
}

void LightUniformSampler::SampleLightShape(const Entry &entry, LightSample &sample, const ShaderGlobals &globals,
                                           const float2 &u, SamplerState &s2) const {
    sample.rayOffset = 0.0f;
    const LightShapeClosure &c = entry.closure;
    if (!Linked(c, globals.lightingSet)) return;
    const float3 &p = globals.position;
    switch (entry.type) {
    case LIGHT_RECT:
        if (anySpotLight) SampleRectLightMIS(sample, c, p, u, s2.get1D());
        else SampleRectLight(sample, c, p, u);
        break;
    case LIGHT_DIRECTIONAL: SampleDirectionalLight(sample, c, p, u); break;
    case LIGHT_POINT:
        if (c.size.x == 0.0f) SamplePointLight(sample, c, p, u);
        else SampleSphereLight(sample, c, p, u);
        break;
    case LIGHT_MESH: {
        float3 point{}, normal{};
        if (SampleMeshLight(entry.mesh, sample, c, p, u, point, normal))
            sample.radiance = MeshMaterialEmission(entry, point, normal, sample.uv, sample.direction,
                                                   globals.lightingSet);
        else
            sample.radiance = float3{0.0f, 0.0f, 0.0f};
        break;
    }
    default: SampleOtherShape(entry, sample, p, u, s2); break;
    }
    sample.castShadow = true;
    if (c.castShadow == 0u) {
        sample.useMis = false;
        sample.castShadow = false;
    }
    sample.lobeWeights = c.multipliers;
    sample.lightGroup = c.lightGroup;
}

uint LightUniformSampler::FillLightShape(uint lightIndex, const DeviceResource *, LightShapeClosure &closure) const {
    if (lightIndex >= entries.size()) return 0u;
    closure = entries[lightIndex].closure;
    return entries[lightIndex].type;
}

float3 LightUniformSampler::EvaluateLightEmission(const DeviceResource *, uint lightIndex, float2) const {
    if (lightIndex >= entries.size()) return float3{0.0f, 0.0f, 0.0f};
    return NodeEmission(entries[lightIndex], float3{0.0f, 1.0f, 0.0f});
}

float3 LightUniformSampler::NodeEmission(const Entry &entry, const float3 &rayDirection) const noexcept {
    if (!entry.spot) return entry.emission;
    // The spot cone around the light's direction: full emission inside the
    // inner cone, a smooth falloff to 0 at the spot angle.
    const float cosAngle = -dot(rayDirection, entry.closure.direction);
    float f = 0.0f;
    if (cosAngle >= entry.spotCosOuter)
        f = entry.spotCosInner > entry.spotCosOuter ? smoothstep(entry.spotCosOuter, entry.spotCosInner, cosAngle)
                                                    : 1.0f;
    return entry.emission * f;
}

float3 LightUniformSampler::MeshMaterialEmission(const Entry &entry, const float3 &point, const float3 &normal,
                                                 const float2 &uv, const float3 &rayDirection,
                                                 uint lightingSet) const {
    if (meshEmission == nullptr) return float3{1.0f, 1.0f, 1.0f};
    ShaderGlobals g;
    g.type = SHADER_GLOBAL_SURFACE;
    g.position = point;
    g.objectPosition = point;
    g.uv = uv;
    g.geometricNormal = normal;
    g.normal = normal;
    g.rayDirection = rayDirection;
    g.lightingSet = lightingSet;
    return meshEmission->Emission(entry.mesh.materialIndex, g);
}

void LightUniformSampler::EvaluateScatterLight(const ShaderGlobals &, const DeviceResource *resource,
                                               const float3 &o, const float3 &w, float tMax, float bsdfPdf,
                                               ScatterLightCallback callback, uint s, uint, bool skipLocal,
                                               bool useMultiplierW) const {
    if (entries.empty()) return;
    const auto contribute = [&](const Entry &entry, const LightEvaluation &e, float3 col) {
        col = col * kernel_math::PowerHeuristic(bsdfPdf, e.pdf);
        if (useMultiplierW) col = col * entry.closure.multipliers.w;
        callback(col * entry.closure.multipliers.x, col * entry.closure.multipliers.y, entry.closure.lightGroup);
    };
    const uint32_t n = static_cast<uint32_t>(entries.size()), p = finiteLightCount;

    // A. Mesh lights: walk the surfaces in front of the ray; consecutive hits
    // on one instance count once.
    if (!skipLocal && (typeMask & (1u << LIGHT_MESH)) != 0u && resource != nullptr && !resource->accels.empty()) {
        float t0 = 0.0f;
        uint32_t lastInstance = 0xFFFFFFFFu;
        for (int step = 0; step < kMaxMeshLightSteps; ++step) {
            CommittedHit hit{0u, 0u, float2{}, HitType::miss, 0.0f};
            uint32_t hitId = 0xFFFFFFFFu;
            const Ray ray = make_ray(o, w, t0, tMax);
            for (size_t k = 0; k < resource->accels.size(); ++k) {
                const auto &accel = resource->accels[k];
                if (!accel || accel->instance_count() == 0u) continue;
                const CommittedHit h = accel->trace_closest(ray, 32u);
                if (h.miss() || (!hit.miss() && h.committed_ray_t >= hit.committed_ray_t)) continue;
                hit = h;
                hitId = (static_cast<uint32_t>(k) << 24u) | h.inst;
            }
            if (hit.miss()) break;
            const float t = hit.committed_ray_t;
            t0 = t + 1e-5f;
            if (hitId == lastInstance) continue;
            lastInstance = hitId;
            if (!hit.is_triangle()) continue;
            for (const auto &[instance, index] : meshLightInstances) {
                if (instance != hitId) continue;
                const Entry &entry = entries[index];
                if (!Linked(entry.closure, s)) continue;
                LightEvaluation e;
                float3 normal{};
                EvaluateMeshLight(e, entry.mesh, entry.closure, hit.prim, hit.bary, t, w, normal);
                if (!(e.pdf > 0.0f)) continue;
                const float3 col = e.radiance * NodeEmission(entry, w) *
                                   MeshMaterialEmission(entry, o + w * t, normal, e.uv, w, s);
                contribute(entry, e, col);
            }
        }
    }

    // B. The first Gaussian-splat light (no link test).
    if ((typeMask & (1u << LIGHT_GAUSSIAN_SPLAT)) != 0u) {
        for (uint32_t i = p == 0xFFFFFFFFu ? 0u : p; i < n; ++i) {
            const Entry &entry = entries[i];
            if (entry.type != LIGHT_GAUSSIAN_SPLAT) continue;
            LightEvaluation e;
            EvaluateOtherShape(entry, e, o, w, tMax);
            if (e.pdf > 0.0f && e.distance <= tMax) contribute(entry, e, e.radiance * NodeEmission(entry, w));
            break;
        }
    }

    // C. The other finite lights, preselected by their boxes.
    if (!skipLocal && p != 0xFFFFFFFFu) {
        for (uint32_t k = 0; k < p; ++k) {
            const Entry &entry = entries[k];
            if (entry.type == LIGHT_MESH || entry.closure.castShadow == 0u) continue;
            if (!SegmentMeetsBox(o, w, tMax, entry.boxLower, entry.boxUpper)) continue;
            if (!Linked(entry.closure, s)) continue;
            LightEvaluation e;
            switch (entry.type) {
            case LIGHT_RECT:
                if (anySpotLight) EvaluateRectLightMIS(e, entry.closure, o, w);
                else EvaluateRectLight(e, entry.closure, o, w);
                break;
            case LIGHT_POINT: EvaluateSphereLight(e, entry.closure, o, w); break;
            default: EvaluateOtherShape(entry, e, o, w, tMax); break;
            }
            // Only lights in front of the origin and before the next surface.
            if (!(e.distance <= tMax && e.distance > 0.0f && e.pdf > 0.0f)) continue;
            float3 col{0.0f, 0.0f, 0.0f};
            if (!(anyPortalLight && entry.closure.portal != 0u)) col = e.radiance * NodeEmission(entry, w);
            else col = e.radiance * PortalRadiance(o, w);
            contribute(entry, e, col);
        }
    }

    // D. Infinite lights, once the ray has left the scene.
    if (p < n && (typeMask & ((1u << LIGHT_DIRECTIONAL) | (1u << LIGHT_DOME))) != 0u &&
        tMax >= kInfiniteLightDistance) {
        for (uint32_t i = p; i < n; ++i) {
            const Entry &entry = entries[i];
            if (!Linked(entry.closure, s)) continue;
            LightEvaluation e;
            if (entry.type == LIGHT_DIRECTIONAL) EvaluateDirectionalLight(e, entry.closure, o, w);
            else if (entry.type == LIGHT_DOME) EvaluateOtherShape(entry, e, o, w, tMax);
            if (!(e.pdf > 0.0f)) continue;
            contribute(entry, e, e.radiance * NodeEmission(entry, w));
        }
    }
}

} // namespace orvane

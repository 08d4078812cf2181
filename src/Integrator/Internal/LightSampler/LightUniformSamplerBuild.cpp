// The host side of the uniform light sampler: the light table's build. Apart
// from the kernel side so that its logging does not use up the compiler's
// inlining budget of the sampling and evaluation paths.

#include "Integrator/Internal/LightSampler/LightUniformSampler.h"

#include "Integrator/Internal/LightSampler/Lights/LightShapes.h"
#include "Internal/Logger.h"
#include "Internal/Records/DeviceResource.h"
#include "Internal/Utility/ColorTransform.h"
#include "Internal/Utility/Onb.h"
#include "Scene/Light.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace orvane {

using namespace compute;

namespace {

constexpr float kSqrt3 = 1.7320508f;
constexpr float kDegToRad = 0.017453292f;

float3 SafeNormalize(const float3 &v, const float3 &fallback) {
    const float l = length(v);
    return l > 0.0f && std::isfinite(l) ? v / l : fallback;
}

// The light's axis as given (made unit) with `direction` made perpendicular
// to it: the frame of axis-symmetric shapes and of the dome.
void AxisFrame(const Light &light, LightShapeClosure &c) {
    const float lu = length(light.up);
    c.up = lu > 0.0f && std::isfinite(lu) ? light.up / lu : float3{0.0f, 1.0f, 0.0f};
    float3 d = light.dir - dot(light.dir, c.up) * c.up;
    const float ld = length(d);
    if (ld > 1e-6f && std::isfinite(ld)) {
        c.direction = d / ld;
    } else {
        kernel_math::Onb frame;
        frame.Construct(c.up);
        c.direction = frame.tangent;
    }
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
    shapeContext.spread = anyPortalLight = false;
    if (lights.empty()) return;

    std::vector<Entry> finite, infinite;
    for (const std::shared_ptr<Light> &light : lights) {
        if (!light) continue;
        const int32_t type = light->type;
        if (type < 0 || !HasLightShape(static_cast<uint32_t>(type))) {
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

        // What the shape keeps beyond the generic fields, in its own frame.
        const bool kept = VisitLightShape(e.type, [&](auto shape) {
            using Shape = decltype(shape);
            if constexpr (Shape::frame == LightFrame::axis) AxisFrame(*light, c);
            return Shape::Snapshot(e, resource);
        });
        if (!kept) continue;

        float3 color = light->color.xyz();
        if (light->temperature > 0.0f) color = color * ColorTemperatureToRGB(light->temperature);
        e.emission = light->intensity * color;
        e.spot = light->spot;
        if (e.spot) {
            const float outer = light->spotAngle * kDegToRad;
            e.spotCosOuter = std::cos(outer);
            e.spotCosInner = std::cos(outer * (1.0f - std::clamp(light->softness, 0.0f, 1.0f)));
        }

        shapeContext.spread |= light->spot;
        anyPortalLight |= light->portal;
        typeMask |= 1u << (e.type & 31u);
        if (IsInfiniteLightType(e.type)) {
            infinite.push_back(std::move(e));
            continue;
        }
        // A loose box around the light; lights that scattered rays find in
        // another way (or never, as those without shadows) get a box out of
        // reach.
        float3 centre = c.position;
        const float shapeHalf =
            VisitLightShape(e.type, [&](auto shape) { return decltype(shape)::BoxHalfSize(c); });
        float half = std::max(kSqrt3 * std::max(c.size.x, c.size.y), shapeHalf);
        if (((LightTypesReachedBy(LightReach::box) >> e.type) & 1u) == 0u || c.castShadow == 0u) {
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
        if (e.type != MeshLightShape::type) continue;
        e.mesh.triangles = e.triangles.data();
        meshLightInstances.emplace_back(static_cast<uint32_t>(e.closure.dataIndex), i);
    }
}

} // namespace orvane

// The host side of the uniform light sampler: the light table's build. Apart
// from the kernel side so that its logging does not use up the compiler's
// inlining budget of the sampling and evaluation paths.

#include "Integrator/Internal/LightSampler/LightUniformSampler.h"

#include "Integrator/Internal/LightSampler/LightCameraVisibility.h"
#include "Integrator/Internal/LightSampler/Lights/LightShapes.h"
#include "Internal/Logger.h"
#include "Internal/Records/DeviceResource.h"
#include "Internal/Utility/Onb.h"
#include "Scene/Internal/LightNodes/LightNode.h"
#include "Scene/Light.h"
#include "Scene/ShaderGraph/ParameterBlock.h"
#include "Scene/ShaderGraph/ShaderNode.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace orvane {

using namespace compute;

namespace {

constexpr float kSqrt3 = 1.7320508f;

// Whether scattered rays find lights of the type through its box: never for
// a type without a shape (whatever its number, 32 or more included).
bool ReachedByBox(uint32_t type) noexcept {
    return HasLightShape(type) && ((LightTypesReachedBy(LightReach::box) >> type) & 1u) != 0u;
}

float3 SafeNormalize(const float3 &v, const float3 &fallback) {
    const float l = length(v);
    return l > 0.0f && std::isfinite(l) ? v / l : fallback;
}

// The light's axis as given (made unit) with `direction` made perpendicular
// to it: the frame of axis-symmetric shapes and of the dome.
void AxisFrame(const float3 &dir, const float3 &up, LightShapeClosure &c) {
    const float lu = length(up);
    c.up = lu > 0.0f && std::isfinite(lu) ? up / lu : float3{0.0f, 1.0f, 0.0f};
    float3 d = dir - dot(dir, c.up) * c.up;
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
    BuildFromLights(resource != nullptr ? resource->lighting.lights : none, resource);
}

void LightUniformSampler::BuildFromLights(const std::vector<std::shared_ptr<Light>> &lights,
                                          const DeviceResource *resource) {
    entries.clear();
    meshLightInstances.clear();
    lightBoxes.Build({});
    infiniteChoice = InfiniteLightChoice{};
    typeMask = 0;
    finiteLightCount = 0xFFFFFFFFu;
    foundByBoxesOnly = false;
    shapeContext.spread = anyPortalLight = false;
    planResource = resource;
    if (lights.empty()) return;

    std::vector<Entry> finite, infinite;
    for (const std::shared_ptr<Light> &light : lights) {
        if (!light) continue;
        const int32_t type = light->type;
        // A type number without a shape (LightShapes.h) is a finite light
        // that emits nothing: it keeps its place in the table (it takes its
        // share of the light choice), its bit in the type mask and a box from
        // its position and size, but no sampling or evaluation case exists
        // for it.
        const bool hasShape = HasLightShape(static_cast<uint32_t>(type));
        if (!hasShape)
            logger::warning("light '{}': light type {} has no shape; it stays in the light table as a finite "
                            "light, but emits nothing",
                            light->name, type);
        // The scene light's settings reach its root node here too, so that a
        // table built from lights alone (not through the render core's
        // lighting build) sees them; applying is idempotent.
        light->ApplyNode();
        const auto *root = dynamic_cast<const LightNode *>(light->RootNode().get());
        if (root == nullptr) {
            logger::warning("light '{}': its graph's root is not a light node; the light is left out", light->name);
            continue;
        }
        Entry e;
        e.light = light;
        e.type = static_cast<uint32_t>(type);
        LightShapeClosure &c = e.closure;
        root->FillShape(c, resource);
        // Camera rays see a light by its multipliers' w; the render setting
        // "domeLightVisible" off hides every dome from them.
        if (resource != nullptr)
            c.multipliers.w = CameraVisibility(type, c.multipliers.w, resource->lighting.domeLightVisible);
        // What the shapes rely on: a unit normal and a unit height axis
        // perpendicular to it (the rectangle's frame).
        const float3 dir = c.direction, up = c.up;
        c.direction = SafeNormalize(dir, float3{0.0f, 0.0f, 1.0f});
        c.up = SafeNormalize(up - dot(up, c.direction) * c.direction, float3{0.0f, 0.0f, 0.0f});
        if (dot(c.up, c.up) == 0.0f) {
            kernel_math::Onb frame;
            frame.Construct(c.direction);
            c.up = frame.binormal;
        }

        // What the shape keeps beyond the generic fields, in its own frame.
        const bool kept = VisitLightShape(e.type, [&](auto shape) {
            using Shape = decltype(shape);
            if constexpr (Shape::frame == LightFrame::axis) AxisFrame(dir, up, c);
            return Shape::Snapshot(e, resource);
        });
        if (!kept) continue;

        // A radiance that no query changes (nothing linked into the root, no
        // cone) is evaluated here once; a shaping of constants per query
        // without a plan; the others run their plan per query.
        ShaderPlan plan = BuildLightEmissionPlan(*root, light->Nodes(), resource);
        std::optional<ShapedEmission> shaped = light->spot ? std::nullopt : root->ConstantShapedEmission(light->Nodes());
        if (light->Nodes().size() == 1 && root->InputLinks().empty() && !light->spot) {
            const std::vector<uint8_t> &block = ShaderNode::ParametersOf(resource).Data();
            ShadingPoint once;
            const ShaderGlobals query{SHADER_GLOBAL_LIGHT};
            once.globals = &query;
            once.resource = resource;
            once.parameters = block.data();
            once.parameterBytes = block.size();
            e.emission = plan.Run(once).xyz();
        } else if (plan.Valid() && shaped) {
            e.shapedEmission = shaped;
        } else {
            e.emissionPlan = std::make_shared<const ShaderPlan>(std::move(plan));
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
        if ((hasShape && !ReachedByBox(e.type)) || c.castShadow == 0u) {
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
    std::vector<LightBoxBVH::Box> boxes;
    for (uint32_t i = 0; i < finiteLightCount; ++i) {
        const Entry &e = entries[i];
        // A box without a shape to evaluate would only be searched.
        if (!ReachedByBox(e.type) || e.closure.castShadow == 0u) continue;
        boxes.push_back(LightBoxBVH::Box{e.boxLower, e.boxUpper, i});
    }
    lightBoxes.Build(std::move(boxes));
    foundByBoxesOnly = finiteLightCount == entries.size() &&
                       (typeMask & ((1u << MeshLightShape::type) | LightTypesReachedBy(LightReach::alongRay))) == 0u;

    const float3 centre = resource != nullptr ? 0.5f * (resource->geometry.sceneLower + resource->geometry.sceneUpper)
                                              : float3{0.0f, 0.0f, 0.0f};
    infiniteChoice.Build(entries, finiteLightCount, shapeContext, centre,
                         [this](const Entry &entry, const float3 &point, const float3 &towardLight, float distance,
                                const float2 &uv) { return NodeEmission(entry, point, towardLight, distance, uv); });
    for (uint32_t i = finiteLightCount; i < entries.size(); ++i)
        entries[i].choiceDensity = infiniteChoice.Probability(i);
}

} // namespace orvane

#include "HdKsLight.h"

#include "HdKsConvert.h"
#include "HdKsRenderState.h"
#include "HdKsTokens.h"

#include "Scene/Light.h"
#include "Scene/Scene.h"

#include <pxr/base/gf/matrix4d.h>
#include <pxr/base/gf/vec3f.h>
#include <pxr/base/gf/vec4d.h>
#include <pxr/imaging/hd/sceneDelegate.h>
#include <pxr/imaging/hd/tokens.h>
#include <pxr/usd/sdf/assetPath.h>
#include <pxr/usd/usdLux/tokens.h>

#include <algorithm>
#include <cmath>

PXR_NAMESPACE_USING_DIRECTIVE

using HdKsConvert::Or;
using orvane::compute::float3;

namespace {
const TfToken &karmaSkyDomeLight = HdKsTokens().karmaSkyDomeLight;

float3 Normalized(const GfVec4d &v) {
    const double length = std::max(1e-10, std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
    return {float(v[0] / length), float(v[1] / length), float(v[2] / length)};
}
// Length of the row vector (x, y, 0, 0) times the matrix.
float TransformedLength(const GfMatrix4d &m, double x, double y) { return float((GfVec4d(x, y, 0, 0) * m).GetLength()); }

float3 Color3(const VtValue &value, float3 fallback) {
    if (!value.IsHolding<GfVec3f>()) return fallback;
    const GfVec3f &c = value.UncheckedGet<GfVec3f>();
    return {c[0], c[1], c[2]};
}
std::string Resolved(const VtValue &value) {
    return value.IsHolding<SdfAssetPath>() ? value.UncheckedGet<SdfAssetPath>().GetResolvedPath() : std::string();
}
} // namespace

HdKsLight::HdKsLight(const SdfPath &id, const TfToken &type, orvane::Scene *scene, HdKsRenderState &state)
    : HdLight(id), sprimType(type), scene(scene), state(state) {
    HdKsSceneLock lock(state);
    light = scene->GetLight(id.GetString());
    if (!light) light = orvane::Light::CreateLight(id.GetString());
}

HdKsLight::~HdKsLight() = default;

float HdKsLight::Intensity(HdSceneDelegate *delegate) const {
    float intensity = Or(delegate->GetLightParamValue(GetId(), HdLightTokens->intensity), 0.0f);
    const VtValue exposure = delegate->GetLightParamValue(GetId(), HdLightTokens->exposure);
    if (exposure.IsHolding<float>()) intensity = float(intensity * std::pow(2.0, double(exposure.UncheckedGet<float>())));
    return intensity;
}

void HdKsLight::Sync(HdSceneDelegate *delegate, HdRenderParam *, HdDirtyBits *dirtyBits) {
    const SdfPath &id = GetId();
    auto param = [&](const TfToken &key) { return delegate->GetLightParamValue(id, key); };
    const VtValue collection = param(HdTokens->lightLink);
    const bool volumetric = Or(delegate->Get(id, TfToken("volumetricLighting")), false);
    const float intensity = Intensity(delegate);
    const GfMatrix4d transform = delegate->GetTransform(id);
    uint32_t raise = 0;

    HdKsSceneLock lock(state);
    orvane::Light &l = *light;
    l.volumetric = volumetric;
    l.intensity = intensity;
    if (*dirtyBits & DirtyCollection) {
        const std::string group = collection.IsHolding<TfToken>() ? collection.UncheckedGet<TfToken>().GetString() : "";
        if (group != l.group) raise |= HdKsRenderState::DirtyLights;
        l.group = group;
        // The collection the light illuminates; the render thread makes the
        // core's exclusion sets of it and of the geometry's categories.
        state.lightLinks[l.name] = group;
        raise |= HdKsRenderState::DirtyLightLinks;
    }
    if (*dirtyBits & DirtyTransform) {
        raise |= HdKsRenderState::DirtyLights;
        l.position = {float(transform[3][0]), float(transform[3][1]), float(transform[3][2])};
        l.dir = Normalized(GfVec4d(0, 0, -1, 0) * transform);
        l.up = Normalized(GfVec4d(0, 1, 0, 0) * transform);
    }
    if (*dirtyBits & (DirtyTransform | DirtyParams)) {
        raise |= HdKsRenderState::DirtyLights;
        const float3 color = Color3(param(HdLightTokens->color), float3{0.0f, 0.0f, 0.0f});
        l.color = {color.x, color.y, color.z, 0.0f};
        if (Or(param(HdLightTokens->enableColorTemperature), false))
            l.temperature = Or(param(HdLightTokens->colorTemperature), 0.0f);
        l.multipliers.x = Or(param(HdLightTokens->diffuse), 1.0f);
        l.multipliers.y = Or(param(HdLightTokens->specular), 1.0f);
        const VtValue coneAngle = param(HdLightTokens->shapingConeAngle);
        const VtValue coneSoftness = param(HdLightTokens->shapingConeSoftness);
        if (coneAngle.IsHolding<float>() || coneSoftness.IsHolding<float>()) {
            l.spot = true;
            l.spotAngle = Or(coneAngle, 45.0f);
            l.softness = Or(coneSoftness, 0.0f);
        } else {
            l.spot = false;
        }
        if (sprimType == HdPrimTypeTokens->distantLight) {
            l.type = orvane::Light::DIRECTIONAL;
            l.size.x = std::fabs(Or(param(HdLightTokens->angle), 0.53f));
            if (coneAngle.IsHolding<float>()) l.size.x = coneAngle.UncheckedGet<float>();
        } else if (sprimType == HdPrimTypeTokens->domeLight) {
            l.type = orvane::Light::DOME;
            // A DomeLight_1 turns its pole to its poleAxis by this offset,
            // which applies to the dome alone, ahead of its transform.
            const VtValue offset = param(HdLightTokens->domeOffset);
            if (offset.IsHolding<GfMatrix4d>()) {
                const GfMatrix4d dome = offset.UncheckedGet<GfMatrix4d>() * transform;
                l.dir = Normalized(GfVec4d(0, 0, -1, 0) * dome);
                l.up = Normalized(GfVec4d(0, 1, 0, 0) * dome);
            }
            l.sourceId = Resolved(param(HdLightTokens->textureFile));
            if (!l.sourceId.empty()) {
                const auto &tex = l.CreateNode("tex2d", "tex");
                if (tex) tex->SetValue("texture", l.sourceId, false);
                l.ConnectNodes("tex", "out", l.name, "emission");
            }
        } else if (sprimType == HdPrimTypeTokens->sphereLight) {
            l.type = orvane::Light::POINT;
            float r = std::fabs(Or(param(HdLightTokens->radius), 0.0f));
            if (Or(param(UsdLuxTokens->treatAsPoint), false)) r = 0.0f;
            l.sourceId = Resolved(param(HdLightTokens->textureFile));
            l.size.x = l.size.y = TransformedLength(transform, r, 0);
        } else if (sprimType == HdPrimTypeTokens->diskLight) {
            l.type = orvane::Light::DISK;
            const float r = std::fabs(Or(param(HdLightTokens->radius), 0.0f));
            l.size.x = l.size.y = TransformedLength(transform, r, 0);
        } else if (sprimType == HdPrimTypeTokens->rectLight) {
            l.type = orvane::Light::RECT;
            l.size.x = TransformedLength(transform, std::fabs(Or(param(HdLightTokens->width), 0.0f)), 0);
            l.size.y = TransformedLength(transform, 0, std::fabs(Or(param(HdLightTokens->height), 0.0f)));
            l.sourceId = Resolved(param(HdLightTokens->textureFile));
        } else if (sprimType == HdPrimTypeTokens->cylinderLight) {
            l.type = orvane::Light::CYLINDER;
            l.size.x = TransformedLength(transform, std::fabs(Or(param(HdLightTokens->length), 0.0f)), 0);
            l.size.y = TransformedLength(transform, 0, std::fabs(Or(param(HdLightTokens->radius), 0.0f)));
        } else if (sprimType == karmaSkyDomeLight) {
            l.type = orvane::Light::DOME;
            const auto &sky = l.CreateNode("physical_sky", "physical_sky");
            if (sky) {
                sky->SetValue("turbidity", Or(param(TfToken("inputs:turbidity")), 3.0f), false);
                sky->SetValue("elevation", Or(param(TfToken("inputs:solar_altitude")), 45.0f), false);
                sky->SetValue("azimuth", Or(param(TfToken("inputs:solar_azimuth")), 90.0f), false);
                sky->SetValue("ground_albedo", Color3(param(TfToken("inputs:ground_albedo")), float3{0.1f, 0.1f, 0.1f}),
                              false);
                sky->SetValue("intensity", 1.0f, false);
                sky->SetValue("use_degrees", 1, false);
                sky->SetValue("enable_sun", 1, false);
                sky->SetValue("enable_sky", 1, false);
                sky->SetValue("sky_tint", color, false);
            }
            l.ConnectNodes("physical_sky", "out", l.name, "emission");
        }
        float normalized = intensity;
        if (Or(param(HdLightTokens->normalize), false)) {
            if (sprimType == HdPrimTypeTokens->rectLight) normalized /= l.size.x * l.size.y;
            else if (sprimType == HdPrimTypeTokens->diskLight) normalized /= l.size.x * l.size.y * 3.1415927f;
            else if (sprimType == HdPrimTypeTokens->cylinderLight) normalized /= l.size.x * l.size.y * 6.2831855f;
        }
        l.intensity = normalized;
    }
    l.spareColor = Color3(param(HdLightTokens->shadowColor), float3{0.0f, 0.0f, 0.0f});
    const VtValue distance = param(HdLightTokens->shadowDistance);
    l.spareValue = distance.IsHolding<double>()  ? float(distance.UncheckedGet<double>())
                   : distance.IsHolding<float>() ? distance.UncheckedGet<float>()
                                                 : 10000000.0f;
    state.Raise(raise | HdKsRenderState::DirtyLights);
    state.AddPendingLight(light);
    *dirtyBits = 0;
}

void HdKsLight::Finalize(HdRenderParam *renderParam) {
    {
        HdKsSceneLock lock(state);
        state.Raise(HdKsRenderState::DirtyLights);
        state.RequestRemoval(light->name, RemovalKind::Light);
        state.lightLinks.erase(light->name);
    }
    HdLight::Finalize(renderParam);
}

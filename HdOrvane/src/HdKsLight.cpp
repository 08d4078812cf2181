#include "HdKsLight.h"

#include "HdKsConvert.h"
#include "HdKsLightEmission.h"
#include "HdKsRenderState.h"
#include "HdKsRendererAttributes.h"
#include "HdKsTextureFile.h"
#include "HdKsTokens.h"

#include "Internal/Logger.h"
#include "Scene/Light.h"
#include "Scene/Scene.h"
#include "Scene/Textures/IESProfile.h"
#include "Scene/Textures/TextureBytes.h"

#include <pxr/base/gf/matrix4d.h>
#include <pxr/base/gf/vec3f.h>
#include <pxr/base/gf/vec4d.h>
#include <pxr/imaging/hd/material.h>
#include <pxr/imaging/hd/sceneDelegate.h>
#include <pxr/imaging/hd/tokens.h>
#include <pxr/usd/sdf/assetPath.h>
#include <pxr/usd/usdLux/blackbody.h>
#include <pxr/usd/usdLux/tokens.h>

#include <algorithm>
#include <cmath>
#include <optional>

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

constexpr double kPi = 3.14159265358979323846;
// The radius of the tube that draws a line light, per unit of its length.
constexpr float kLineRadius = 1e-3f;

// The solid angle of a disc of full angular diameter `angle` degrees,
// 2 pi (1 - cos(angle / 2)), in a form that keeps its digits for small discs.
double DiscSolidAngle(double angle) {
    const double s = std::sin(angle * kPi / 720.0);
    return 4.0 * kPi * s * s;
}

// What UsdLux's intensity means for each shape, as the core's intensity (the
// core multiplies it by the light's colour): area lights and domes emit it
// as radiance, point lights as radiant intensity, distant lights as the
// irradiance they deliver. `normalize` divides the power by the light's
// area, or for a distant light by its disc's solid angle.
struct UsdLuxEmission {
    float scalar = 0.0f; // intensity x 2^exposure
    bool normalize = false;

    // The radiance of an emitter of `area` (world units).
    float Radiance(double area) const {
        if (!normalize) return scalar;
        return area > 0.0 ? float(scalar / area) : 0.0f;
    }
    // A sphere of radius r shrunk to a point of the same power: its
    // intensity is the radiance times the sphere's cross-section, pi r^2.
    float PointIntensity(float r) const {
        return normalize ? scalar * 0.25f : float(scalar * kPi * double(r) * r);
    }
    // A tube of radius r drawn with radius `drawn` (of area `drawnArea`),
    // the same power: its radiance grows as it thins.
    float LineRadiance(float r, float drawn, double drawnArea) const {
        if (normalize) return Radiance(drawnArea);
        return drawn > 0.0f ? float(double(scalar) * r / drawn) : 0.0f;
    }
    // UsdLux's distant light is a disc of `angle` degrees whose radiance is
    // the intensity, so it delivers the intensity times the disc's solid
    // angle; normalized, or of no size, it delivers the intensity itself.
    float DistantIrradiance(float angle) const {
        const double omega = DiscSolidAngle(angle);
        return normalize || !(omega > 0.0) ? scalar : float(scalar * omega);
    }
};

// The light's colour, times the blackbody's of its colour temperature when
// that is enabled (UsdLux's conversion: Rec. 709 of luminance 1).
template <class Param>
float3 EmittedColor(const Param &param) {
    float3 color = Color3(param(HdLightTokens->color), float3{1.0f, 1.0f, 1.0f});
    if (Or(param(HdLightTokens->enableColorTemperature), false)) {
        const GfVec3f k = UsdLuxBlackbodyTemperatureAsRgb(Or(param(HdLightTokens->colorTemperature), 6500.0f));
        color = color * float3{k[0], k[1], k[2]};
    }
    return color;
}

// UsdLux's shaping of a light that takes it: the cone and its soft edge,
// the focus and its tint; none where a cone of 180 degrees or more and no
// focus leave the light alone.
template <class Param>
std::optional<HdKsLightShaping> Shaping(const Param &param) {
    HdKsLightShaping shaping;
    shaping.cone = Or(param(HdLightTokens->shapingConeAngle), 180.0f);
    shaping.focus = Or(param(HdLightTokens->shapingFocus), 0.0f);
    if (!(shaping.cone < 180.0f) && !(shaping.focus > 0.0f)) return std::nullopt;
    shaping.softness = Or(param(HdLightTokens->shapingConeSoftness), 0.0f);
    shaping.focusTint = Color3(param(HdLightTokens->shapingFocusTint), float3{0.0f, 0.0f, 0.0f});
    return shaping;
}

// The colour space the metadata of the light's texture file names, as the
// light's own network carries it (both of UsdImaging's paths hand it over
// there, as the "colorSpace:" parameter of the input); empty without one.
std::string MetadataColorSpace(HdSceneDelegate *delegate, const SdfPath &id) {
    const VtValue resource = delegate->GetMaterialResource(id);
    if (!resource.IsHolding<HdMaterialNetworkMap>()) return {};
    const TfToken key("colorSpace:" + HdLightTokens->textureFile.GetString());
    for (const auto &[terminal, network] : resource.UncheckedGet<HdMaterialNetworkMap>().map)
        for (const HdMaterialNode &node : network.nodes) {
            const auto it = node.parameters.find(key);
            if (it == node.parameters.end()) continue;
            if (it->second.IsHolding<TfToken>()) return it->second.UncheckedGet<TfToken>().GetString();
            if (it->second.IsHolding<std::string>()) return it->second.UncheckedGet<std::string>();
        }
    return {};
}

// The light's texture, read in the colour space USD reads it in; a dome's
// sky goes round, a rect light's face shows the image as USD puts it there.
HdKsLightTexture Texture(HdSceneDelegate *delegate, const SdfPath &id, const std::string &file, bool dome) {
    HdKsLightTexture texture;
    if (file.empty()) return texture;
    texture.file = file;
    texture.space =
        TextureColorSpace(std::string(), MetadataColorSpace(delegate, id), InspectTextureFile(file, id.GetString()));
    texture.mirrorU = !dome;
    texture.wrapU = dome;
    return texture;
}

// The light's IES profile and the factor its intensity takes: with
// normalize, one over the profile's mean over the sphere, so that the shaped
// light emits the power it would without the profile. A file that holds no
// profile is left out, with a warning.
template <class Param>
HdKsLightProfile Profile(const Param &param, const std::string &light, float &factor) {
    HdKsLightProfile profile;
    factor = 1.0f;
    const std::string file = Resolved(param(HdLightTokens->shapingIesFile));
    if (file.empty()) return profile;
    // A member of a package is read as USD reads it.
    const std::shared_ptr<const orvane::TextureBytes> packaged = ReadPackagedAsset(file);
    const orvane::IESProfile parsed =
        packaged ? orvane::ParseIESText(std::string(packaged->bytes.begin(), packaged->bytes.end()), file)
                 : orvane::ParseIESFile(file);
    const float mean = orvane::IESSphereMean(parsed);
    if (!(mean > 0.0f)) {
        orvane::logger::warning("HdOrvane: the IES profile \"{}\" of light '{}' cannot be read or emits nothing; the "
                                "light is not shaped by it",
                                file, light);
        return profile;
    }
    profile.file = file;
    const float scale = Or(param(HdLightTokens->shapingIesAngleScale), 0.0f);
    profile.angleScale = std::isfinite(scale) ? scale : 0.0f;
    if (Or(param(HdLightTokens->shapingIesNormalize), false)) factor = 1.0f / mean;
    return profile;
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
    // An invisible light emits nothing: UsdImaging's legacy scene delegate
    // gives it intensity 0 itself, its scene indices give its visibility.
    if (!delegate->GetVisible(GetId())) return 0.0f;
    float intensity = Or(delegate->GetLightParamValue(GetId(), HdLightTokens->intensity), 0.0f);
    const VtValue exposure = delegate->GetLightParamValue(GetId(), HdLightTokens->exposure);
    if (exposure.IsHolding<float>()) intensity = float(intensity * std::pow(2.0, double(exposure.UncheckedGet<float>())));
    return intensity;
}

void HdKsLight::Sync(HdSceneDelegate *delegate, HdRenderParam *, HdDirtyBits *dirtyBits) {
    const SdfPath &id = GetId();
    auto param = [&](const TfToken &key) { return delegate->GetLightParamValue(id, key); };
    const VtValue collection = param(HdTokens->lightLink);
    const bool volumetric = Or(HdKsRendererAttribute(delegate, id, HdKsTokens().volumetricLighting), false);
    const GfMatrix4d transform = delegate->GetTransform(id);
    uint32_t raise = 0;

    HdKsSceneLock lock(state);
    orvane::Light &l = *light;
    l.volumetric = volumetric;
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
        const float3 color = EmittedColor(param);
        l.color = {color.x, color.y, color.z, 0.0f};
        // The temperature is in the colour already, as UsdLux converts it.
        l.temperature = 0.0f;
        l.multipliers.x = Or(param(HdLightTokens->diffuse), 1.0f);
        l.multipliers.y = Or(param(HdLightTokens->specular), 1.0f);
        // Camera rays see domes (the render setting "domeLightVisible" can
        // hide them); the other lights stay unseen by the camera.
        l.multipliers.w = (sprimType == HdPrimTypeTokens->domeLight || sprimType == karmaSkyDomeLight) ? 1.0f : 0.0f;
        l.spot = false;
        const UsdLuxEmission emission{Intensity(delegate), Or(param(HdLightTokens->normalize), false)};
        bool shapeable = true;
        HdKsLightTexture texture;
        if (sprimType == HdPrimTypeTokens->distantLight) {
            l.type = orvane::Light::DIRECTIONAL;
            l.size.x = std::fabs(Or(param(HdLightTokens->angle), 0.53f));
            l.intensity = emission.DistantIrradiance(l.size.x);
            shapeable = false;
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
            texture = Texture(delegate, id, l.sourceId, true);
            l.intensity = emission.scalar;
            shapeable = false;
        } else if (sprimType == HdPrimTypeTokens->sphereLight) {
            l.type = orvane::Light::POINT;
            const float r = TransformedLength(transform, std::fabs(Or(param(HdLightTokens->radius), 0.0f)), 0);
            const bool point = Or(param(UsdLuxTokens->treatAsPoint), false) || !(r > 0.0f);
            l.sourceId = Resolved(param(HdLightTokens->textureFile));
            l.size.x = l.size.y = point ? 0.0f : r;
            l.intensity = point ? emission.PointIntensity(r) : emission.Radiance(4.0 * kPi * double(r) * r);
            if (point && !(r > 0.0f) && !emission.normalize)
                orvane::logger::warning("HdOrvane: sphere light '{}' has radius 0 and emits nothing; give it a "
                                        "radius or normalize its power", l.name);
        } else if (sprimType == HdPrimTypeTokens->diskLight) {
            l.type = orvane::Light::DISK;
            const float r = TransformedLength(transform, std::fabs(Or(param(HdLightTokens->radius), 0.0f)), 0);
            l.size.x = l.size.y = r;
            l.intensity = emission.Radiance(kPi * double(r) * r);
        } else if (sprimType == HdPrimTypeTokens->rectLight) {
            l.type = orvane::Light::RECT;
            l.size.x = TransformedLength(transform, std::fabs(Or(param(HdLightTokens->width), 0.0f)), 0);
            l.size.y = TransformedLength(transform, 0, std::fabs(Or(param(HdLightTokens->height), 0.0f)));
            l.sourceId = Resolved(param(HdLightTokens->textureFile));
            texture = Texture(delegate, id, l.sourceId, false);
            l.intensity = emission.Radiance(double(l.size.x) * l.size.y);
        } else if (sprimType == HdPrimTypeTokens->cylinderLight) {
            // UsdLux's tube lies along the light's X axis.
            l.type = orvane::Light::CYLINDER;
            l.up = Normalized(GfVec4d(1, 0, 0, 0) * transform);
            const float length = TransformedLength(transform, std::fabs(Or(param(HdLightTokens->length), 0.0f)), 0);
            const float r = TransformedLength(transform, 0, std::fabs(Or(param(HdLightTokens->radius), 0.0f)));
            // A line is a tube too thin to see whose power is the tube's.
            const float thin = kLineRadius * length;
            const bool line = Or(param(UsdLuxTokens->treatAsLine), false) || r < thin;
            l.size.x = length;
            l.size.y = line ? thin : r;
            l.intensity = emission.LineRadiance(r, l.size.y, 2.0 * kPi * double(l.size.y) * length);
            if (!(r > 0.0f) && !emission.normalize)
                orvane::logger::warning("HdOrvane: cylinder light '{}' has radius 0 and emits nothing; give it a "
                                        "radius or normalize its power", l.name);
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
            l.intensity = emission.scalar;
            shapeable = false;
        } else {
            l.intensity = emission.scalar;
        }
        // The physical sky is a graph of its own.
        if (sprimType != karmaSkyDomeLight) {
            float factor = 1.0f;
            const HdKsLightProfile profile = shapeable ? Profile(param, l.name, factor) : HdKsLightProfile{};
            l.intensity *= factor;
            BuildLightEmission(l, color, texture, shapeable ? Shaping(param) : std::nullopt, profile);
            // Before the render thread can load them.
            ProvidePackagedTextures(scene, l);
        }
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

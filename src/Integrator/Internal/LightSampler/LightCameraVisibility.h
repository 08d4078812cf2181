#pragma once
// What camera rays see of the lights: the one decision that the light
// table's build applies to every entry and that tells the render core
// whether a scene without geometry still has a picture. A camera ray that
// meets no surface sees the lights whose visibility is above 0: the w of a
// light's multipliers, nothing of a dome while the render setting
// "domeLightVisible" is off.

#include "Scene/Light.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace orvane {

// How strongly camera rays see a light of the type whose multipliers' w is
// `w`, with the render setting "domeLightVisible" at `domeLightVisible`.
inline float CameraVisibility(int32_t type, float w, bool domeLightVisible) noexcept {
    return type == Light::DOME && !domeLightVisible ? 0.0f : w;
}

// Whether camera rays see any of the lights: one they see (CameraVisibility
// above 0) that emits something (an intensity and a colour above 0; an
// invisible USD light arrives with intensity 0).
inline bool CameraSeesALight(const std::vector<std::shared_ptr<Light>> &lights, bool domeLightVisible) noexcept {
    return std::any_of(lights.begin(), lights.end(), [&](const std::shared_ptr<Light> &light) {
        if (!light || !(CameraVisibility(light->type, light->multipliers.w, domeLightVisible) > 0.0f)) return false;
        const float colour = std::max({light->color.x, light->color.y, light->color.z});
        return light->intensity > 0.0f && colour > 0.0f;
    });
}

} // namespace orvane

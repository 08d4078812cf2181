#pragma once
// The six walls of the cube [-1, 1]^3 seen from inside, for the benchmarks'
// box rooms: each wall's corners and the inward direction it faces; and the
// square light under their ceiling.

#include "Scene/Light.h"
#include "Scene/Scene.h"

#include <orvane/compute/Math.h>

#include <array>
#include <functional>
#include <memory>
#include <string>

namespace orvane::bench {

// Calls `wall(name, corners, inward)` once per wall ("wall0n" ... "wall2p").
inline void ForEachBoxWall(
    const std::function<void(const std::string &, const std::array<compute::float3, 4> &, const compute::float3 &)>
        &wall) {
    for (int axis = 0; axis < 3; ++axis)
        for (float side : {-1.0f, 1.0f}) {
            std::array<compute::float3, 4> c;
            const float uv[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            for (int i = 0; i < 4; ++i) {
                compute::float3 p{0.0f};
                p[axis] = side;
                p[(axis + 1) % 3] = uv[i][0];
                p[(axis + 2) % 3] = uv[i][1];
                c[i] = p;
            }
            compute::float3 inward{0.0f};
            inward[axis] = -side;
            wall("wall" + std::to_string(axis) + (side > 0 ? "p" : "n"), c, inward);
        }
}

// A one-sided square rect light of `side` at y = `height`, facing down, of
// radiance `radiance`, unseen by camera rays.
inline void AddCeilingLight(Scene &scene, float height, float side, float radiance) {
    std::shared_ptr<Light> light = Light::CreateLight("light");
    light->type = Light::RECT;
    light->color = compute::float4{radiance, radiance, radiance, 0.0f};
    light->intensity = 1.0f;
    light->position = compute::float3{0.0f, height, 0.0f};
    light->dir = compute::float3{0.0f, -1.0f, 0.0f};
    light->up = compute::float3{0.0f, 0.0f, 1.0f};
    light->size = {side, side, 1.0f};
    light->multipliers = compute::float4{1.0f, 1.0f, 1.0f, 0.0f};
    light->ApplyNode();
    auto guard = scene.BeginEditing();
    scene.AddLight(std::move(light));
}

} // namespace orvane::bench

#pragma once
// Levels of detail chosen from the camera before a full rebuild: how much of
// the image each mesh can cover decides its level, and every texture that a
// mesh's materials name gets the finest level among those meshes, so that the
// texture build uploads distant or small textures at a coarser mip level.
//
// The map `ResourceLOD` holds mesh ids, material names and texture names side
// by side; 0 is full resolution, each further level one halving coarser.

#include "Scene/Camera.h"

#include <orvane/compute/Vector.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>

namespace orvane {

class Scene;

using ResourceLOD = std::unordered_map<std::string, uint32_t>;

// The importance c in [0, 1] of the box (lower, upper) for the camera: 1 when
// the camera is inside the box (bounds inclusive); otherwise the square root
// of the fraction of the screen its projected corners cover, where corners at
// or behind the camera (depth <= 1e-5) widen the rectangle to the whole
// screen, and no corner in front gives 0.
float BoxScreenCoverage(const KernelCamera &camera, const compute::float3 &lower,
                        const compute::float3 &upper) noexcept;

// The level of a mesh of importance c at optimization level L: with the
// threshold T = 0.1 L + 0.1, L (1 - c / T) rounded to nearest when c < T,
// else 0. So a mesh covering at least T is at full resolution and an
// invisible one gets level L.
uint32_t LevelOfDetailFor(float coverage, uint32_t optimizationLevel) noexcept;

// Applies a mesh's (minimum, maximum) LOD range, compared as unsigned
// numbers: (0, 0) leaves the level alone; otherwise it is clamped into the
// range and, when the maximum is below the minimum, lowered to the maximum.
uint32_t ClampToLODRange(uint32_t level, std::pair<int32_t, int32_t> lodRange) noexcept;

// Clears `resourceLOD` and, when `optimizationLevel` is not 0, fills it from
// the scene's meshes as seen by `camera`: each mesh id gets its level, each
// material of a mesh (its material and its face-set materials) and each
// texture those materials name (UDIM names expanded into the tiles the scene
// holds) the finest level among the meshes that reach it. Logs a summary at
// info level.
void ComputeResourceImportance(const Scene &scene, const KernelCamera &camera, uint32_t optimizationLevel,
                               ResourceLOD &resourceLOD);

} // namespace orvane

#pragma once
// One light of the light table: the host snapshot that the light samplers
// take of a scene light when they are built, and everything the light's
// shape reads at render time besides its closure (see Lights/LightShapes.h).

#include "Integrator/Internal/LightSampler/Lights/MeshLightGeometry.h"
#include "Internal/Records/LightShape.h"
#include "Internal/Records/VolumeInstance.h"
#include "Scene/ShaderGraph/ShaderPlan.h"

#include <orvane/compute/Math.h>

#include <memory>
#include <vector>

namespace orvane {

class Distribution2D;
class Light;

struct LightTableEntry {
    std::shared_ptr<const Light> light;
    compute::uint type = 0;
    LightShapeClosure closure;
    // The light's radiance: the plan of its root node's EvaluateEmission,
    // run per query; null when the radiance is the same for every query (a
    // root with nothing linked into it and no spot cone), which is then
    // `emission`, evaluated once when the table was built.
    std::shared_ptr<const ShaderPlan> emissionPlan;
    compute::float3 emission{};
    compute::float3 boxLower{}, boxUpper{}; // finite lights; a mesh light's box is unreachable
    std::vector<MeshLightTriangle> triangles; // mesh lights
    MeshLightGeometry mesh;
    std::shared_ptr<const Distribution2D> domeImage; // dome lights; null: uniform
    std::vector<float> shapeData; // Gaussian-splat lobe table, volume-light mixture
    VolumeInstance volume{};      // volume lights
};

} // namespace orvane

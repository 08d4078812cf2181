#pragma once
// One light of the light table: the host snapshot that the light samplers
// take of a scene light when they are built, and everything the light's
// shape reads at render time besides its closure (see Lights/LightShapes.h).

#include "Integrator/Internal/LightSampler/Lights/MeshLightGeometry.h"
#include "Internal/Records/LightShape.h"
#include "Internal/Records/VolumeInstance.h"
#include "Scene/Internal/LightNodes/LightShaping.h"
#include "Scene/ShaderGraph/ShaderPlan.h"

#include <orvane/compute/Math.h>

#include <memory>
#include <optional>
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
    // `emission`, evaluated once when the table was built, or when it is a
    // shaping of constant inputs, evaluated per query as `shapedEmission`
    // without a plan (the same floats as the plan's; ShapedRadiance).
    std::shared_ptr<const ShaderPlan> emissionPlan;
    std::optional<ShapedEmission> shapedEmission;
    compute::float3 emission{};
    compute::float3 boxLower{}, boxUpper{}; // finite lights; a mesh light's box is unreachable
    std::vector<MeshLightTriangle> triangles; // mesh lights
    MeshLightGeometry mesh;
    std::shared_ptr<const Distribution2D> domeImage; // dome lights; null: uniform
    std::vector<float> shapeData; // Gaussian-splat lobe table, volume-light mixture
    VolumeInstance volume{};      // volume lights
    // The probability that the choice among the infinite lights takes this
    // light (1 for a finite light). An infinite light's samples and
    // evaluations report their density as this times their shape's, the
    // density with which next-event estimation draws the direction when the
    // infinite lights are all there is: the weights of its samples against
    // scattered rays are then those of the densities actually drawn with,
    // and a rarely chosen light (a constant sky beside a sun) leaves its
    // light to the rays that find it. Its samples' radiance carries the
    // same factor, so that radiance / density is the shape's own.
    float choiceDensity = 1.0f;

    // Whether the radiance depends on the query (a plan or a shaping).
    bool EmissionPerQuery() const noexcept { return emissionPlan != nullptr || shapedEmission.has_value(); }
};

} // namespace orvane

#pragma once
// The results of a BSDF's sampling and evaluation. Both split the scattered
// energy into the share the path carries as its diffuse part and the share
// it carries as its glossy (specular) part, and tag each with a light-path
// component code: 0 none, 1 diffuse, 2 specular, 3 transmission, 4 sss,
// 5 emission, 6 volume. Kernel records: a declared record is all zero, but
// for a sample's densityRatio (1).

#include <orvane/compute/Math.h>

namespace orvane {

// Light-path component codes carried by BSDF results and radiance records.
enum LightPathComponent : compute::uint {
    LIGHT_PATH_NONE = 0,
    LIGHT_PATH_DIFFUSE = 1,
    LIGHT_PATH_SPECULAR = 2,
    LIGHT_PATH_TRANSMISSION = 3,
    LIGHT_PATH_SSS = 4,
    LIGHT_PATH_EMISSION = 5,
    LIGHT_PATH_VOLUME = 6,
};

// Result of BSDF::SampleClosure.
struct SurfaceSample {
    compute::float3 diffuse_value{}; // weight of the diffuse share, as the BSDF defines it
    compute::float3 glossy_value{};  // weight of the specular share
    compute::uint diffuse_event = LIGHT_PATH_NONE;
    compute::uint glossy_event = LIGHT_PATH_NONE;
    compute::float3 wi{};            // sampled world-space direction
    float pdf = 0.0f;                // solid-angle density of wi (delta lobes: as the BSDF reports)
    bool delta = false;              // the sampled lobe is a delta lobe
    compute::float3 new_position{};  // where the path leaves the surface when position_moved
    bool position_moved = false;     // the path continues from new_position (after a subsurface walk)
    // The sampled lobe is one that EvaluateClosure leaves out (transmission):
    // light sampling never finds this path, so the integrator must not weigh
    // it against light sampling, as for a delta lobe.
    bool unevaluated = false;
    // pdf over the density that sampling the BSDF alone gives wi: 1 for a
    // BSDF's own sample; a guiding evaluator's mixture sets it. The firefly
    // clamps weigh a path's light as BSDF sampling would have (PathState).
    float densityRatio = 1.0f;
};

// Result of BSDF::EvaluateClosure.
struct SurfaceEvaluation {
    compute::float3 diffuse_value{};
    compute::float3 glossy_value{};
    uint32_t diffuse_event = LIGHT_PATH_NONE;
    uint32_t glossy_event = LIGHT_PATH_NONE;
    // Density with which SampleClosure would choose the evaluated direction.
    float pdf = 0.0f;
};

} // namespace orvane

#pragma once
// The state of one camera path as the path steps see it: everything the
// bounce loop hands by reference to the tracing, surface and miss steps,
// the kernel components' per-path records included. The mega-kernel keeps
// it on the stack of the pixel's thread for the whole path; the wavefront
// stages build it from the path's records and store it back.

#include "Integrator/Internal/BSDF/SubsurfaceProfile.h"
#include "Integrator/Internal/Kernels/Path/ComponentPathState.h"
#include "Integrator/Internal/Kernels/Path/DepthRecord.h"
#include "Integrator/Internal/Kernels/Path/KernelRay.h"
#include "Integrator/Internal/Sampler/SamplerState.h"
#include "Internal/Records/ShaderGlobals.h"

#include <orvane/compute/Math.h>
#include <orvane/compute/Ray.h>

#include <array>
#include <cstdint>

namespace orvane {

// The recorded vertices of the lobe-limited ("ArnoldStyle") weights. With one
// diffuse and one specular earlier vertex allowed, a vertex preceded by more
// than two recorded vertices gets zero weights whatever they hold, so only
// the first kStoredVertices records are ever read; recordCount keeps counting
// up to the "depth" setting, where recording stops.
struct LobeRecords {
    static constexpr uint32_t kStoredVertices = 3;
    std::array<VertexRecord, kStoredVertices> records{};
    compute::float3 unrecordedWeight{1.0f};
    uint32_t recordCount = 0;
    bool stopFlag = false;
};

struct PathState {
    PathState(const SamplerState &lcg, const SamplerState &path) : sampler0{lcg}, sampler1{path} {}

    // Sampler 0 (the LCG sampler) and sampler 1 (the path sampler).
    SamplerState sampler0;
    SamplerState sampler1;

    compute::uint4 frame{};
    compute::uint2 pixel{};
    compute::uint2 resolution{};
    compute::uint pixelIndex = 0;
    // Pixel-filter offset of the camera sample (for AOVs of their own raster).
    compute::float2 filterOffset{};
    float weight = 0.0f;
    float time = 0.0f; // read only with motion blur
    LobeRecords lobes;
    KernelRayDiff ray;
    // The segment traced in this iteration (built from `ray`).
    compute::Ray traced{};
    compute::uint4 depthData{0u};
    compute::float3 throughputDiffuse{1.0f};
    compute::float3 throughputSpecular{1.0f};
    compute::uint diffuseType = 0;
    compute::uint specularType = 0;
    compute::uint lastLightingSet = 0;
    compute::uint lastShadowSet = 0;
    float lastPdf = 100000.0f;
    // Distance along the ray from the vertex that sampled its direction to
    // the ray's origin: the stretch crossed by opacity pass-throughs since
    // (0 at a vertex). The next segment's lights are weighted at that vertex.
    float passedDistance = 0.0f;
    compute::CommittedHit hit{compute::miss_instance, compute::miss_instance, {0.0f, 0.0f}, compute::HitType::miss,
                              0.0f};
    float confidence = 1.0f;
    // The product of the path's samples' densityRatio (SurfaceSample.h): its
    // light over what BSDF sampling would weigh it, which the clamps undo.
    float densityRatio = 1.0f;
    compute::uint visibilityMask = 1;
    compute::float3 radiance{0.0f};
    ShaderGlobals shaderGlobals{};
    SubsurfaceProfile subsurface{};
    float splatOut = 0.0f;
    compute::float3 splatRadiance{0.0f};
    bool alive = true;
    // What the camera model, the volume handler, the walker and the
    // evaluator keep along the path; started by BeginPath.
    ComponentPathState components;

    DepthRecord<compute::uint4> Depth() noexcept { return DepthRecord{depthData}; }
    DepthRecord<const compute::uint4> Depth() const noexcept { return DepthRecord{depthData}; }
    // Both throughputs carry a type once the first bounce has split the path.
    bool Typed() const noexcept { return diffuseType > 0u || specularType > 0u; }
};

// How a step leaves the bounce loop.
enum class StepOutcome {
    Proceed,       // fall through: the ray record holds the next segment
    NextIteration, // trace again from the ray record at once
    EndPath,       // leave the loop
};

} // namespace orvane

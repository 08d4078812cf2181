#pragma once
// Camera rays bent by a vector field: a NanoVDB Vec3f grid that a host hands
// to the DataHub. Every camera ray (visibility mask exactly 1) that reaches
// the grid's box is marched through it in fixed steps, each step traced
// straight against the scene, its direction turned by the field between
// steps; then it continues straight. Rays with any other mask (shadow rays)
// are straight, and so is everything when no valid field was handed over.
//
// The field is loaded once, when the tracer is constructed: its bytes are
// validated (magic, version, Vec3f values, size) and copied to a device
// buffer, and the world-to-grid matrix is derived from the bound's placement
// at time 0 and the asset's world box. A field handed over later takes effect
// with the next tracer. A grid that fails validation is rejected with a
// logged error; the tracer then traces straight rays.
//
// The trace operations leave the ray holding the last straight segment they
// traced (IsVectorField is true), so callers copy its origin and direction
// back into their own path state.

#include "Integrator/Internal/RayTracer/RayTracer.h"
#include "Integrator/Internal/RayTracer/VectorFieldRayTracer/NanovdbVec3Accessor.h"

#include <orvane/compute/Buffer.h>
#include <orvane/compute/Math.h>

#include <cstdint>
#include <optional>
#include <string>

namespace orvane {

class ConfigFile;
class VolumeAsset;
class VolumeBound;

// The march settings, from the "renderer.ini" keys "VectorFieldForceScale",
// "VectorFieldStep", "VectorFieldTravelDistance" and "VectorFieldMode".
struct VectorFieldSettings {
    float forceScale = 0.005f;
    uint32_t stepCount = 256u;
    float stepLength = 0.1f;
    // Force mode turns the direction by the field's part across the ray;
    // direction mode ("VectorFieldMode" = "Direction") sets it to the field.
    bool forceMode = true;

    // Absent or empty keys keep the defaults; numbers are read as decimal
    // text (non-numeric text reads 0). The travel distance is divided by the
    // step count after "VectorFieldStep" was applied. A negative step count
    // is taken as 0 (with a warning) rather than wrapping to billions.
    static VectorFieldSettings FromConfig(ConfigFile &config);
};

class VectorFieldRayTracer : public RayTracer {
public:
    // Reads the settings from "renderer.ini" and loads the DataHub's field.
    explicit VectorFieldRayTracer(compute::Device *device);
    VectorFieldRayTracer(compute::Device *device, const VectorFieldSettings &settings);
    ~VectorFieldRayTracer() override;

    compute::CommittedHit Trace(const DeviceResource *resource, compute::Ray &ray, const uint32_t &skipInstance,
                                const uint32_t &skipPrimitive, const uint32_t &mask) const override;
    // Trace; the time plays no part.
    compute::CommittedHit TraceTemporal(const DeviceResource *resource, compute::Ray &ray,
                                        const uint32_t &skipInstance, const uint32_t &skipPrimitive,
                                        const uint32_t &mask, const float &time) const override;
    // Trace, walking the media along every straight segment it traces.
    compute::CommittedHit TraceVolumetric(const DeviceResource *resource, compute::Ray &ray,
                                          const uint32_t &skipInstance, const uint32_t &skipPrimitive,
                                          const uint32_t &mask, const compute::uint4 &depthRecord,
                                          VolumeHandler *volumeHandler, RayVolumeState &volumeState,
                                          SamplerState &sampler, VolumeSample &sample) const override;
    bool IsVectorField() const override { return true; }

    bool HasField() const noexcept { return accessor.has_value(); }
    const VectorFieldSettings &Settings() const noexcept { return settings; }
    const compute::float4x4 &WorldToGrid() const noexcept { return worldToGrid; }

    // Why a bound and asset cannot serve as the field; empty when they can.
    static std::string FieldProblem(const VolumeBound &bound, const VolumeAsset &asset);

private:
    struct MediumWalk;
    void LoadField(compute::Device *device);
    compute::CommittedHit Straight(const DeviceResource *resource, const compute::Ray &ray, uint32_t skipInstance,
                                   uint32_t skipPrimitive, uint32_t mask) const;
    compute::CommittedHit March(const DeviceResource *resource, compute::Ray &ray, uint32_t mask,
                                MediumWalk *walk) const;

    compute::float4x4 worldToGrid{1.0f};
    compute::float4x4 gridToWorld{1.0f};
    compute::ByteBuffer gridBuffer;
    VectorFieldSettings settings;
    // Set once a valid field is loaded (reads gridBuffer).
    std::optional<NanovdbVec3Accessor> accessor;
    compute::int3 indexMin{0};
    compute::int3 indexMax{0};
};

} // namespace orvane

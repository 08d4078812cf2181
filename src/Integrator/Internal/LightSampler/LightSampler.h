#pragma once
// The light-sampler interface: a host object, built once from the scene's
// lights by GetSampler, whose kernel-side operations next-event estimation
// and scattered rays call per thread. Host values fixed at Build (the light
// counts, which light types exist, whether any spot or portal light exists)
// are read by the kernel-side operations as constants; the sampler does not
// change between Build and destruction, so its kernel-side operations may be
// called from many threads at once.
//
// Random numbers: the integrators pass their configured generator as s1 (the
// light choice and the shape's 2-D sample) and their LCG generator as s2 (the
// extra draws of a few shapes). The draw order is part of the contract.

#include "Integrator/Internal/LightSampler/LightSamplerSettings.h"
#include "Internal/Records/LightSample.h"
#include "Internal/Records/LightShape.h"
#include "Internal/RenderSettings.h"

#include <orvane/compute/Math.h>

#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

namespace orvane {

namespace compute {
class Device;
class Stream;
} // namespace compute

class DeviceResource;
class GaussianSplatRadiance;
class SamplerState;
struct LightEmitter;
struct PendingLightSample;
struct ShaderGlobals;
struct VolumeInstance;

// The factory's selector is LIGHT_SAMPLER_TYPE of the render settings.


// A non-owning reference to the caller's per-contribution function of
// EvaluateScatterLight: (diffuse part, specular part, light group). It
// stores two pointers and never allocates; the referenced callable must
// outlive the call it is passed to.
class ScatterLightCallback {
public:
    // A temporary callable lives to the end of the full expression of the
    // call it is passed to, which is as long as the reference is used.
    template <typename F,
              typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, ScatterLightCallback>>>
    ScatterLightCallback(F &&f) noexcept // NOLINT: implicit by design
        : context{const_cast<void *>(static_cast<const void *>(&f))},
          call{[](void *c, const compute::float3 &d, const compute::float3 &s, compute::uint g) {
              (*static_cast<std::remove_reference_t<F> *>(c))(d, s, g);
          }} {}
    void operator()(const compute::float3 &diffuse, const compute::float3 &specular,
                    compute::uint group) const {
        call(context, diffuse, specular, group);
    }

private:
    void *context;
    void (*call)(void *, const compute::float3 &, const compute::float3 &, compute::uint);
};

// The emission of a mesh light's material at a point of the mesh: supplied
// by the integrator's material handler (which can run the material's shader
// plan). Kernel side, called per sample; must be thread-safe. Without one,
// a mesh light's material emission counts as (1, 1, 1), so the light emits
// what its light settings give.
class MeshLightEmission {
public:
    virtual ~MeshLightEmission() = default;
    // `globals` describes the point on the light (kind surface: position,
    // normal, uv); `materialIndex` is the mesh's material tag.
    virtual compute::float3 Emission(compute::uint materialIndex, const ShaderGlobals &globals) const = 0;
};

// The emission of a volume light's material at a point inside the volume:
// supplied by the integrator's volume handler, which runs the volume
// materials. Kernel side, called per sample; must be thread-safe. Without
// one a volume light emits nothing.
class VolumeLightEmission {
public:
    virtual ~VolumeLightEmission() = default;
    // `globals` is the volume shading record of the point (kind volume: the
    // normalized box coordinate in position and objectPosition, the record's
    // resourceIdx in instanceIndex, its whole materialIdx in primitiveIndex).
    virtual compute::float3 Emission(const VolumeInstance &volume, const ShaderGlobals &globals) const = 0;
};

class LightSampler {
public:
    virtual ~LightSampler() = default;
    LightSampler(const LightSampler &) = delete;
    LightSampler &operator=(const LightSampler &) = delete;

    // Creates and builds the sampler of `type` for the resource's lights: 1
    // uniform, 2 adaptive, 3 BVH, 4 BVH with RIS; any other value (a logged
    // warning unless 0) BVH with RIS when the scene has lights, else uniform.
    // A null resource builds a sampler without lights. The settings are
    // applied to the new sampler (the defaults: every sampler's own rules).
    static std::unique_ptr<LightSampler> GetSampler(compute::Device *device, const DeviceResource *resource,
                                                    int32_t type, const LightSamplerSettings &settings = {});

    // ---- host hooks: called around every sample pass ----
    virtual void PreSampling(uint32_t pass, compute::Stream *stream) {}
    virtual void PostSampling(uint32_t pass, compute::Stream *stream) {}

    // ---- host queries ----
    // Number of scene lights seen at Build.
    virtual uint32_t LightCount() const = 0;
    // False without lights: kernels then sample no light and add no
    // scattered light.
    virtual bool LightingAvailable() const = 0;
    // Installs the mesh lights' material emission (may be null); host side,
    // before kernels run.
    virtual void SetMeshLightEmission(const MeshLightEmission *emission) {}
    // Installs the volume lights' material emission (may be null); host
    // side, before kernels run.
    virtual void SetVolumeLightEmission(const VolumeLightEmission *emission) {}
    // Installs the splat objects whose radiance the Gaussian-splat lights
    // deliver (count pointers, which must outlive the sampler's kernels;
    // none: the lights deliver 0); host side, before kernels run.
    virtual void SetGaussianSplatRadiance(const GaussianSplatRadiance *const *objects, uint32_t count) {}

    // ---- kernel side ----
    // Lets a learning sampler record the outcome of a sample; nothing here.
    virtual void RecordSampleResult(const ShaderGlobals &globals, const LightSample &sample, float weight,
                                    SamplerState &sampler) const {}
    // Whether RecordSampleResult, called next with this sample and `sampler`
    // as it stands, would read whether the sample reached its light (its pdf
    // after the shadow test). Draws from its own copy of the sampler only. A
    // kernel may leave out a shadow ray whose answer nobody reads.
    virtual bool KeepsSampleOutcome(const LightSample &sample, const SamplerState &sampler) const { return false; }

    // Samples the given light (the caller chose it): writes everything of
    // the sample except lightIndex and selectionPdf. pdf stays as the caller
    // set it when the light does not light the point.
    virtual void SampleLightEmission(const DeviceResource *resource, compute::uint lightIndex,
                                     LightSample &sample, const ShaderGlobals &globals, SamplerState &s1,
                                     SamplerState &s2) const = 0;
    // Chooses a light, samples it and fills the whole sample (pdf 0 when no
    // light was found). Samples nothing when LightingAvailable is false.
    virtual void SampleLightEmission(const DeviceResource *resource, LightSample &sample,
                                     const ShaderGlobals &globals, SamplerState &s1, SamplerState &s2) const = 0;
    // The same choice in two steps, for a kernel that shades the point
    // between them: BeginLightEmission makes every draw SampleLightEmission
    // makes, in its order, and either completes `sample` (pending.finished)
    // or leaves work that waits on memory to FinishLightEmission, which the
    // caller makes with the same, unchanged globals and sample before it
    // reads the sample. Together they give SampleLightEmission's sample bit
    // for bit. Here the start does all of it.
    virtual void BeginLightEmission(const DeviceResource *resource, LightSample &sample, PendingLightSample &pending,
                                    const ShaderGlobals &globals, SamplerState &s1, SamplerState &s2) const;
    void FinishLightEmission(LightSample &sample, PendingLightSample &pending, const ShaderGlobals &globals) const;
    // Chooses a light index, drawing one number from b only, and sets pdf
    // to the probability of that choice (0 without lights).
    virtual compute::uint SampleLightIndex(const ShaderGlobals &globals, SamplerState &a, SamplerState &b,
                                           float &pdf) const = 0;
    // Fills the shape record of a light and returns its LIGHT_TYPE; an index
    // outside the table leaves the closure alone and returns 0.
    virtual compute::uint FillLightShape(compute::uint lightIndex, const DeviceResource *resource,
                                         LightShapeClosure &closure) const = 0;
    // The light's emission at surface coordinates uv (mesh lights, photon
    // emission), seen from the origin at distance 1e10 looking along the
    // unit `towardLight`: a photon's is the reverse of its direction, so
    // that cones, shaping and profiles weigh it as they weigh light sampled
    // toward a point.
    virtual compute::float3 EvaluateLightEmission(const DeviceResource *resource, compute::uint lightIndex,
                                                  compute::float2 uv, const compute::float3 &towardLight) const = 0;
    // The start of a photon of the light for the 2-D sample u: the part of
    // photon emission that is the light's shape (Lights/LightEmitter.h);
    // no photon for an index outside the table.
    virtual LightEmitter EmitLight(compute::uint lightIndex, const compute::float2 &u) const;
    // Adds the lights that the segment (origin, direction, [0, tMax]) reaches
    // without hitting geometry, each weighted by the power heuristic of
    // bsdfPdf against the light's own density, by calling callback(diffuse,
    // specular, light group) once per contribution. tMax >= 1e8 means the ray
    // left the scene (infinite lights are evaluated then). skipLocal leaves
    // out mesh and finite lights; useMultiplierW multiplies every
    // contribution by the light's multipliers.w. shadowSet is not read.
    virtual void EvaluateScatterLight(const ShaderGlobals &globals, const DeviceResource *resource,
                                      const compute::float3 &origin, const compute::float3 &direction,
                                      float tMax, float bsdfPdf, ScatterLightCallback callback,
                                      compute::uint lightingSet, compute::uint shadowSet, bool skipLocal,
                                      bool useMultiplierW) const = 0;
    // As EvaluateScatterLight for the part [tMin, tMax] of the ray (origin,
    // direction) alone, with every light's density taken at origin: the
    // segment beyond surfaces that a path passed through unscattered belongs
    // to the direction sampled at origin, and its weights must match those
    // that light sampling computed there. This fallback evaluates from the
    // segment's start; samplers that can do better override it.
    virtual void EvaluateScatterSegment(const ShaderGlobals &globals, const DeviceResource *resource,
                                        const compute::float3 &origin, const compute::float3 &direction, float tMin,
                                        float tMax, float bsdfPdf, ScatterLightCallback callback,
                                        compute::uint lightingSet, compute::uint shadowSet, bool skipLocal,
                                        bool useMultiplierW) const {
        EvaluateScatterLight(globals, resource, origin + direction * tMin, direction, tMax - tMin, bsdfPdf, callback,
                             lightingSet, shadowSet, skipLocal, useMultiplierW);
    }

protected:
    LightSampler() = default;
    // Completes a sample that BeginLightEmission left unfinished.
    virtual void FinishPendingLightEmission(LightSample &sample, PendingLightSample &pending,
                                            const ShaderGlobals &globals) const {}
    // Reads the resource's lights once; called by GetSampler.
    virtual void Build(compute::Device *device, const DeviceResource *resource) = 0;
};

} // namespace orvane

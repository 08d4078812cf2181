#pragma once
// What a light shape tells the light table and the light BVH about itself.
// Every shape's header holds one traits struct (DiskLightShape in
// DiskLight.h, ...) built from the shape's own functions: its LIGHT_TYPE
// number, whether it lies at infinity, how scattered rays find it, the frame
// it takes from the light's settings, its build-time data, its loose box,
// its BVH bound, its sampling and evaluation through the light's table
// entry, and where its photons start (LightEmitter.h). LightShapes.h lists
// the shapes and dispatches a type to them.
//
// A traits struct derives from LightShapeDefaults and declares only what
// differs from it, and always its photons: `photons` and Emit have no
// default, so that a shape cannot be left out of photon emission unnoticed.
// The functions are static and inline (the build-time ones and a few heavy
// ones excepted): dispatch goes through the type list, never through
// virtual calls or function pointers.

#include "Integrator/Internal/LightSampler/LightBVHBounds.h"
#include "Integrator/Internal/LightSampler/LightTableEntry.h"
#include "Integrator/Internal/LightSampler/Lights/LightEmitter.h"
#include "Internal/Records/LightSample.h"
#include "Internal/Records/LightShape.h"
#include "Internal/Records/ShaderGlobals.h"

#include <orvane/compute/Math.h>

#include <cstdint>

namespace orvane {

class DeviceResource;
class GaussianSplatRadiance;
class MeshLightEmission;
class VolumeLightEmission;

// How a scattered ray finds a light (LightUniformSampler::EvaluateScatterLight).
enum class LightReach : uint8_t {
    // Never: the light's emission is gathered elsewhere (volume lights, by
    // the integrators' volume code).
    none,
    // A finite light: the segment is tested against the light's loose box,
    // then the shape is evaluated.
    box,
    // Through the scene's own hits on the emitting instance (mesh lights).
    instance,
    // At infinity, once the ray has left the scene.
    escape,
    // Along the whole segment, whatever it meets before tMax, and only for
    // the table's first light of such a shape: one light stands for all of
    // the scene's splats.
    alongRay,
};

// The frame a shape takes from the light's `dir` and `up` settings.
enum class LightFrame : uint8_t {
    // direction: the unit normal; up: made perpendicular to it (planar
    // emitters, and the shapes that read neither).
    facing,
    // up: the unit axis; direction: made perpendicular to it (shapes
    // symmetric about an axis, and the dome).
    axis,
};

// What sampling and evaluation read besides the light's entry: choices made
// for the whole light table.
struct LightShapeContext {
    // Some light of the table is a spot light: rectangles and disks then mix
    // their spread cone into their sampling.
    bool spread = false;
    // The mesh lights' material emission (null: unit emission).
    const MeshLightEmission *meshEmission = nullptr;
    // The volume lights' material emission (null: no emission).
    const VolumeLightEmission *volumeEmission = nullptr;
    // The splat objects whose radiance the Gaussian-splat lights deliver
    // (none: their radiance is 0).
    const GaussianSplatRadiance *const *splatObjects = nullptr;
    uint32_t splatObjectCount = 0;
};

// A scene light's settings as its BVH bound reads them.
struct LightBoundInputs {
    float intensity = 0.0f;
    compute::float3 position{};
    compute::float3 direction{}; // unit
    compute::float3 up{};        // unit, perpendicular to direction: the rectangle the light table samples
    float sx = 0.0f, sy = 0.0f;  // size.x, size.y
    float sceneScale = 0.0f;     // the scene's diagonal (or 500); sizes point and shapeless lights
};

struct LightShapeDefaults {
    // Infinite lights come after all finite lights in the light tables and
    // stay out of the light BVH.
    static constexpr bool infinite = false;
    static constexpr LightReach reach = LightReach::none;
    static constexpr LightFrame frame = LightFrame::facing;
    // Sampled and evaluated inline where the light table dispatches (the
    // common shapes); the others through one out-of-line call each, which
    // keeps the common shapes' paths small enough for the compiler to inline
    // their own helpers.
    static constexpr bool common = false;

    // Takes what the shape reads beyond its closure from the device scene
    // (resource may be null), once the generic fields and the frame are
    // set; false leaves the light out of the table (after logging why).
    static bool Snapshot(LightTableEntry &, const DeviceResource *) { return true; }

    // The half-size of a cube around `position` that holds the shape where
    // sqrt(3) times the larger of size.x and size.y does not.
    static float BoxHalfSize(const LightShapeClosure &) noexcept { return 0.0f; }

    // The light's bound for the light BVH: here a cube of sqrt(3) times the
    // larger size (or a hundredth of the scene) emitting in every direction.
    static CPULightBounds Bound(const LightBoundInputs &in) noexcept {
        CPULightBounds b;
        float h = 1.732f * MaxSize(in.sx, in.sy);
        if (h < 1e-6f) h = 0.01f * in.sceneScale;
        b.b = Cube(in.position, h);
        b.w = compute::float3{0.0f, 0.0f, 1.0f};
        b.phi = in.intensity * 4.0f * kPi;
        SetCones(b, kPi, -1.0f, kPi, -1.0f);
        b.twoSided = true;
        return b;
    }

    // Next-event estimation toward the light from the shading point (its
    // position; the mesh light's emission also reads its light-link set) with
    // the 2-D sample u (sampler gives the extra draws of a few shapes), under
    // the shape conventions of LightShape.h. Called only for lights that
    // light the point; the caller sets rayOffset before and the shadow, lobe
    // and group fields after.
    template <typename SamplerT>
    static void Sample(const LightTableEntry &, const LightShapeContext &, LightSample &, const ShaderGlobals &,
                       const compute::float2 &, SamplerT &) noexcept {}

    // The light along the segment (o, unit w, [0, tMax]) of a ray that meets
    // it the way `reach` says; a density of 0 leaves it out.
    static void Evaluate(const LightTableEntry &, const LightShapeContext &, LightEvaluation &,
                         const compute::float3 &, const compute::float3 &, float) noexcept {}

    // Every shape declares, with no default:
    //   static constexpr PhotonStart photons;
    //       where its photons start;
    //   static LightEmitter Emit(const LightTableEntry &, const LightShapeContext &,
    //                            const compute::float2 &u);
    //       the start of a photon for the 2-D sample u (further numbers, where
    //       a shape needs them, from a private stream seeded by u.y, as its
    //       next-event sampling does), of a kind that `photons` allows; the
    //       dispatch sets its multiplier.

    // The factor photons take beyond the light's emission: the third of the
    // light's multipliers.
    static float CausticMultiplier(const LightShapeClosure &c) noexcept { return c.multipliers.z; }

protected:
    static constexpr float kPi = compute::pi;
    static constexpr float kPiOver2 = 0.5f * compute::pi;

    static box3f Cube(const compute::float3 &p, float r) noexcept {
        return box3f{p - compute::float3{r, r, r}, p + compute::float3{r, r, r}};
    }
    // The larger of the two sizes; sy only when strictly larger.
    static float MaxSize(float sx, float sy) noexcept { return sy > sx ? sy : sx; }
    static void SetCones(CPULightBounds &b, float thetaO, float cosO, float thetaE, float cosE) noexcept {
        b.theta_o = thetaO;
        b.cosTheta_o = cosO;
        b.theta_e = thetaE;
        b.cosTheta_e = cosE;
    }
    // A solid within the larger size of its centre that emits in every
    // direction.
    static CPULightBounds SolidBound(const LightBoundInputs &in) noexcept {
        CPULightBounds b;
        const float m = MaxSize(in.sx, in.sy);
        b.b = Cube(in.position, m);
        b.w = in.direction;
        b.phi = in.intensity * 4.0f * kPi * m * m;
        SetCones(b, kPi, -1.0f, kPi, -1.0f);
        b.twoSided = true;
        return b;
    }
};

} // namespace orvane

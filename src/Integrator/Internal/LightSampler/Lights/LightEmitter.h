#pragma once
// Where a light's photons start: the part of photon emission that belongs
// to the light's shape. Every shape's traits give it through Emit
// (LightShapeTraits.h), reached through the one dispatch of LightShapes.h;
// the photon mappers' strategies complete it with a direction (lights in
// the scene) or a start point (lights at infinity), each as it chooses
// them, and multiply in the light's emission at `uv`.
//
// Power conventions are those of next-event estimation (LightShape.h), so
// that a photon carries exactly what the light's estimate sees of it: a
// surface of emission E sends E cos per unit area and solid angle, a point
// light E per unit solid angle, a solid whose radiance factor is its path
// length (or that over its volume) E (or E / V) per unit volume and solid
// angle, a light at infinity its radiance across the scene disk.

#include "Internal/Utility/Onb.h"

#include <orvane/compute/Math.h>

#include <cstdint>

namespace orvane {

// The constants of photon emission, as its densities have always used them.
inline constexpr float kPhotonInvPi = 0.31830987f;
inline constexpr float kPhotonInvFourPi = 0.07957747f;
inline constexpr float kPhotonTwoPi = 6.2831855f;

// Where the photons of a shape start, whatever Emit draws: what the learned
// guides anchor a light's photons by (LightShapes.h, PhotonStartOf).
enum class PhotonStart : uint8_t {
    // The shape sends no photons (stated by the shape, never assumed).
    none,
    // On the light itself: guides learn directions from its position.
    onLight,
    // Beyond the scene, along the light's own direction or a narrow cone
    // about it: guides learn starts across the scene disk in its frame.
    alongAxis,
    // Beyond the scene, from every direction: no one frame of the disk
    // serves all of its photons.
    fromSky,
};

// Where the photons of lights of the type start, through the shapes'
// dispatch (LightShapes.cpp); none for a type without a shape.
PhotonStart PhotonStartOf(uint32_t type) noexcept;

// The start of one photon.
enum class LightEmitterKind : uint8_t {
    // No photon (an empty sample, a point outside a volume's box, ...).
    none,
    // A point of a one-sided surface: directions about frame.normal; the
    // direction's cosine to it (0 behind) joins the power.
    surface,
    // A point that sends the same power every way (a point light, a point
    // inside an emitting solid or volume): directions over the sphere.
    point,
    // From beyond the scene along `direction` (PhotonStart::alongAxis).
    beam,
    // From beyond the scene along `direction` (PhotonStart::fromSky).
    sky,
};

struct LightEmitter {
    LightEmitterKind kind = LightEmitterKind::none;
    // surface, point: the start.
    compute::float3 position{};
    // surface: the emitting side's frame, in which cosine directions are
    // drawn (normal = the surface normal).
    kernel_math::Onb frame{};
    // beam, sky: the direction the photon travels.
    compute::float3 direction{};
    // The density of the start, pdfScale / pdfMeasure: per unit area of a
    // surface, per unit volume of a solid, 1 for a point light's one point,
    // per unit solid angle of the direction of a light at infinity (1 for a
    // single direction). Kept as a quotient: each strategy multiplies its
    // own factor in before or after the division, as it always has, so that
    // photons keep their bits.
    float pdfScale = 0.0f;
    float pdfMeasure = 1.0f;
    // The shape's factor of the photon's power, before the direction's
    // cosine of a surface.
    compute::float3 power{};
    // Where the light's emission is read (LightSampler::EvaluateLightEmission).
    compute::float2 uv{};
    // What the photon's power takes beyond the emission: the light's caustic
    // multiplier (LightShapeDefaults::CausticMultiplier).
    float multiplier = 0.0f;
};

} // namespace orvane

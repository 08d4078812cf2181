#pragma once
// The light shapes, in LIGHT_TYPE order, and the one dispatch of a light
// type to its shape's traits (LightShapeTraits.h): VisitLightShape, the type
// masks, and on top of them the light table's sampling and evaluation
// (SampleEntryShape, EvaluateEntryShape) and photon emission
// (EmitEntryShape, and PhotonStartOf of LightEmitter.h). The table's build, its boxes, its
// sampling and evaluation, the light BVH's bounds and every photon
// mapper's emission all go through here.
//
// A new shape is its LIGHT_TYPE number (LightShape.h), its header with its
// functions and traits struct (photons and Emit included, which have no
// default: without them the dispatch does not compile), and its place in
// LightShapes; the static_asserts below catch a list out of type order.

#include "Integrator/Internal/LightSampler/Lights/CylinderLight.h"
#include "Integrator/Internal/LightSampler/Lights/DirectionalLight.h"
#include "Integrator/Internal/LightSampler/Lights/DiskLight.h"
#include "Integrator/Internal/LightSampler/Lights/DomeLight.h"
#include "Integrator/Internal/LightSampler/Lights/GaussianSplatLight.h"
#include "Integrator/Internal/LightSampler/Lights/LightShapeTraits.h"
#include "Integrator/Internal/LightSampler/Lights/MeshLight.h"
#include "Integrator/Internal/LightSampler/Lights/PointLight.h"
#include "Integrator/Internal/LightSampler/Lights/RectLight.h"
#include "Integrator/Internal/LightSampler/Lights/SDFLight.h"
#include "Integrator/Internal/LightSampler/Lights/TorusLight.h"
#include "Integrator/Internal/LightSampler/Lights/VolumeLight.h"
#include "Integrator/Internal/Sampler/SamplerState.h"

#include <cstdint>
#include <tuple>

namespace orvane {

template <typename... Shapes>
struct LightShapeList {
    static constexpr uint32_t count = sizeof...(Shapes);
    template <uint32_t I>
    using At = std::tuple_element_t<I, std::tuple<Shapes...>>;

    // Bit t is set when the shape of type t lies at infinity.
    static constexpr uint32_t infiniteTypes = ((Shapes::infinite ? 1u << Shapes::type : 0u) | ...);
    // Bit t is set when scattered rays find the shape of type t that way.
    static constexpr uint32_t TypesReachedBy(LightReach reach) noexcept {
        return ((Shapes::reach == reach ? 1u << Shapes::type : 0u) | ...);
    }
    static constexpr bool InTypeOrder() noexcept {
        uint32_t i = 0;
        return ((Shapes::type == i++) && ...);
    }
};

using LightShapes = LightShapeList<PointLightShape, DirectionalLightShape, RectLightShape, DomeLightShape,
                                   DiskLightShape, CylinderLightShape, MeshLightShape, VolumeLightShape,
                                   TorusLightShape, SDFLightShape, GaussianSplatLightShape>;

static_assert(LightShapes::InTypeOrder(), "the i-th light shape must be of LIGHT_TYPE i");
static_assert(LightShapes::count <= 16, "VisitLightShape has cases for 16 shapes");
static_assert((LightShapes::infiniteTypes & (LightShapes::TypesReachedBy(LightReach::box) |
                                             LightShapes::TypesReachedBy(LightReach::instance))) == 0u,
              "a light at infinity has no box and no instance in the scene");

inline constexpr uint32_t kLightShapeCount = LightShapes::count;

// The light types the light table can hold.
inline constexpr bool HasLightShape(uint32_t type) noexcept { return type < kLightShapeCount; }

// The lights at infinity (directional, dome and Gaussian-splat lights);
// light tables put them after all finite lights.
inline constexpr bool IsInfiniteLightType(uint32_t type) noexcept {
    return type < kLightShapeCount && ((LightShapes::infiniteTypes >> type) & 1u) != 0u;
}

// Bit t is set when scattered rays find lights of type t that way.
inline constexpr uint32_t LightTypesReachedBy(LightReach reach) noexcept { return LightShapes::TypesReachedBy(reach); }

// What a type without a shape dispatches to: the defaults (no data, no box,
// the generic bound, nothing sampled or evaluated), and no photons.
struct UnknownLightShape : LightShapeDefaults {
    static constexpr LIGHT_TYPE type = static_cast<LIGHT_TYPE>(0xFFFFFFFFu);
    static constexpr PhotonStart photons = PhotonStart::none;
    static LightEmitter Emit(const LightTableEntry &, const LightShapeContext &, const compute::float2 &) noexcept {
        return LightEmitter{};
    }
};

namespace detail {
template <uint32_t I, typename F>
inline decltype(auto) VisitLightShapeAt(F &f) {
    if constexpr (I < kLightShapeCount) return f(LightShapes::At<I>{});
    else return f(UnknownLightShape{});
}
} // namespace detail

// Calls f with an (empty) object of the traits struct of the type's shape,
// UnknownLightShape for a type without one, and returns what f returns; f
// must return the same type for every shape. One switch on the type, which
// the compiler turns into a jump table (or a few compares when most shapes
// do the same), with f inlined for each shape.
template <typename F>
inline decltype(auto) VisitLightShape(uint32_t type, F &&f) {
    switch (type) {
    case 0: return detail::VisitLightShapeAt<0>(f);
    case 1: return detail::VisitLightShapeAt<1>(f);
    case 2: return detail::VisitLightShapeAt<2>(f);
    case 3: return detail::VisitLightShapeAt<3>(f);
    case 4: return detail::VisitLightShapeAt<4>(f);
    case 5: return detail::VisitLightShapeAt<5>(f);
    case 6: return detail::VisitLightShapeAt<6>(f);
    case 7: return detail::VisitLightShapeAt<7>(f);
    case 8: return detail::VisitLightShapeAt<8>(f);
    case 9: return detail::VisitLightShapeAt<9>(f);
    case 10: return detail::VisitLightShapeAt<10>(f);
    case 11: return detail::VisitLightShapeAt<11>(f);
    case 12: return detail::VisitLightShapeAt<12>(f);
    case 13: return detail::VisitLightShapeAt<13>(f);
    case 14: return detail::VisitLightShapeAt<14>(f);
    case 15: return detail::VisitLightShapeAt<15>(f);
    default: return f(UnknownLightShape{});
    }
}

// Next-event sampling and ray evaluation of a table entry's shape (see
// LightShapeDefaults). The common shapes run inline; the others through one
// call into LightShapes.cpp, where a jump table of its own reaches them, so
// that their code stays out of the callers' loops (and out of the callers'
// share of the compiler's inlining budget).
void SampleUncommonShape(const LightTableEntry &entry, const LightShapeContext &context, LightSample &sample,
                         const ShaderGlobals &globals, const compute::float2 &u, SamplerState &sampler);
void EvaluateUncommonShape(const LightTableEntry &entry, const LightShapeContext &context, LightEvaluation &eval,
                           const compute::float3 &o, const compute::float3 &w, float tMax);

inline void SampleEntryShape(const LightTableEntry &entry, const LightShapeContext &context, LightSample &sample,
                             const ShaderGlobals &globals, const compute::float2 &u, SamplerState &sampler) {
    VisitLightShape(entry.type, [&](auto shape) {
        using Shape = decltype(shape);
        if constexpr (Shape::common) Shape::Sample(entry, context, sample, globals, u, sampler);
        else SampleUncommonShape(entry, context, sample, globals, u, sampler);
    });
}

// The start of a photon of a table entry's light for the 2-D sample u (see
// LightEmitter.h), with its multiplier: what every photon emission strategy
// takes of the light's shape. Out of line: one call per photon.
LightEmitter EmitEntryShape(const LightTableEntry &entry, const LightShapeContext &context, const compute::float2 &u);

// Only lights that rays find the way `reach` says are evaluated; eval stays
// as it is for the others.
template <LightReach reach>
inline void EvaluateEntryShape(const LightTableEntry &entry, const LightShapeContext &context, LightEvaluation &eval,
                               const compute::float3 &o, const compute::float3 &w, float tMax) {
    VisitLightShape(entry.type, [&](auto shape) {
        using Shape = decltype(shape);
        if constexpr (Shape::reach != reach) return;
        else if constexpr (Shape::common) Shape::Evaluate(entry, context, eval, o, w, tMax);
        else EvaluateUncommonShape(entry, context, eval, o, w, tMax);
    });
}

} // namespace orvane

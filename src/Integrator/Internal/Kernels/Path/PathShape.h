#pragma once
// The shape of a path: which of the general path's stages a render needs,
// decided once when a kernel is built, from the scene and the settings
// (PathShapeOf, held in PathContext::shape), and compiled into the kernel.
// Each bit keeps a stage; a path step instantiated for a shape without it
// carries none of that stage's code. The general shape has every bit.
//
//   media             the scene has media: segments and shadow rays walk
//                     them, paths keep their medium records
//   AOVs              some AOV beyond the beauty: the first-hit features,
//                     the emission, background and albedo AOVs are written
//   light choice      the light sampler chooses each light sample; without
//                     it the scene's lone light (LightSampler::LoneLight) is
//                     sampled directly and the sampler learns nothing
//   material plans    every hit's closure is filled by its material's
//                     shader plan; without it the closures of the materials
//                     baked when the plans were built (BakedClosures.h) are
//                     copied, and only the other materials run their plans
//
// A kernel takes its instantiation through WithPathShape, the one place that
// turns the decided shape into a template argument.

#include <cstdint>
#include <type_traits>
#include <utility>

namespace orvane {

enum PathShapeBit : unsigned {
    kShapeMedia = 1u << 0,
    kShapeAOVs = 1u << 1,
    kShapeLightChoice = 1u << 2,
    kShapeMaterialPlans = 1u << 3,
};

inline constexpr unsigned kPathShapeCount = 16u;
inline constexpr unsigned kGeneralPathShape = kPathShapeCount - 1u;

// Whether shape `kShape` keeps the stage of `bit`.
template <unsigned kShape>
constexpr bool ShapeKeeps(PathShapeBit bit) noexcept {
    return (kShape & bit) != 0u;
}

namespace detail {
template <typename F, unsigned... kShapes>
decltype(auto) WithPathShape(unsigned shape, F &&f, std::integer_sequence<unsigned, kShapes...>) {
    using Result = decltype(f.template operator()<kGeneralPathShape>());
    if constexpr (std::is_void_v<Result>) {
        (void)((shape == kShapes ? (f.template operator()<kShapes>(), true) : false) || ...);
    } else {
        Result result{};
        (void)((shape == kShapes ? (result = f.template operator()<kShapes>(), true) : false) || ...);
        return result;
    }
}
} // namespace detail

// Calls f.template operator()<shape>() for the run-time `shape` (a value
// below kPathShapeCount; any other calls nothing) and returns what it
// returns.
template <typename F>
decltype(auto) WithPathShape(unsigned shape, F &&f) {
    return detail::WithPathShape(shape, std::forward<F>(f), std::make_integer_sequence<unsigned, kPathShapeCount>{});
}

} // namespace orvane

#pragma once
// Where a texture coordinate lands in an image. Every host (USD, Maya,
// Houdini, MaterialX, MDL) puts uv (0, 0) at the image's lower-left corner
// with v running up, while an image is stored and sampled from its top row
// down: the image texture node and the uber material path both turn the uv
// into the sampler's coordinate here, so that a texture reads the same way up
// whichever path shades it.
//
// Scene files written before format version 2 were made for a lookup that
// read v = 0 at the image's top row; their texture nodes carry that order
// (`TextureOrigin::topRow`) so that they render as they did.

#include <orvane/compute/Math.h>

#include <cstdint>

namespace orvane {

enum class TextureOrigin : uint32_t {
    lowerLeft = 0, // uv (0, 0) at the image's lower-left corner, v up
    topRow = 1,    // uv (0, 0) at the image's upper-left corner, v down
};

// The image coordinate of `uv`, before any wrap: (u, 1 - v) for the
// lower-left origin, so that v = 0 is the bottom edge of the bottom row; uv
// itself for the top-row origin. The reflection commutes with every wrap
// mode (repeat, mirror, clamp, black), so callers wrap its result.
inline compute::float2 TextureImageCoordinate(compute::float2 uv, TextureOrigin origin = TextureOrigin::lowerLeft) {
    return origin == TextureOrigin::topRow ? uv : compute::float2{uv.x, 1.0f - uv.y};
}

} // namespace orvane

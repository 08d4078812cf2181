#pragma once
// Sampling of a Ptex atlas: the one float image into which a Ptex file's faces
// are resampled when it is loaded. Cells are square, 64 per row, each as wide
// as the atlas width / 64 with a 1-texel border copied from the face's edge;
// face f sits in column f mod 64 of row f / 64 (rows counted from v = 0). The
// image texture node, the Ptex node and the uber material path all read
// atlases through this one function.

#include <orvane/compute/BindlessArray.h>
#include <orvane/compute/Math.h>

#include <cstdint>

namespace orvane {

// Cells per atlas row and the border inside every cell.
inline constexpr uint32_t kPtexAtlasColumns = 64;
inline constexpr uint32_t kPtexAtlasBorder = 1;

// The colour and alpha of face `face` at face coordinates `st` (clamped to the
// face), at the level of detail of `footprint` times the cell's content size;
// (fallback, 1) when `slot` is negative or holds no texture.
compute::float4 SamplePtexAtlas(const compute::float3 &fallback, compute::BindlessArrayView array, int slot,
                                uint32_t face, compute::float2 st, float footprint);

} // namespace orvane

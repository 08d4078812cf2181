/*
 * Maps a face index and face coordinates to a texel position inside that face's cell, then samples
 * the atlas there at a level chosen from the footprint.
 */
#include "Internal/Utility/PtexAtlas.h"

#include <algorithm>
#include <cmath>

namespace orvane {

compute::float4 SamplePtexAtlas(const compute::float3 &fallback, compute::BindlessArrayView array, int slot,
                                uint32_t face, compute::float2 st, float footprint) {
    // The sign test comes first because a negative slot cast to size_t would become a huge index.
    if (slot < 0 || !array.has_tex2d(static_cast<size_t>(slot))) return compute::float4{fallback, 1.0f};
    const compute::Tex2D texture = array.tex2d(static_cast<size_t>(slot));
    const compute::uint2 size = texture.size(0u);
    const float W = static_cast<float>(size.x), H = static_cast<float>(size.y);
    if (W <= 0.0f || H <= 0.0f) return compute::float4{fallback, 1.0f};
    // The cell side comes from the width for both axes: cells are square.
    const float cell = W / static_cast<float>(kPtexAtlasColumns);
    const float inner = cell - 2.0f * static_cast<float>(kPtexAtlasBorder);
    const float f = static_cast<float>(face);
    const float column = std::floor(std::fmod(f, static_cast<float>(kPtexAtlasColumns)));
    const float row = std::floor(f / static_cast<float>(kPtexAtlasColumns));
    const float s = std::clamp(st.x, 0.0f, 1.0f), t = std::clamp(st.y, 0.0f, 1.0f);
    // With W = 4096, cell is 64 and inner 62: face 130 has column 2, so s = 0 gives x = 129 and s
    // = 1 gives 191, never entering the border texels.
    const float x = column * cell + static_cast<float>(kPtexAtlasBorder) + s * inner;
    const float y = row * cell + static_cast<float>(kPtexAtlasBorder) + t * inner;
    // The level follows one cell's content, not the whole atlas.
    const float level = std::log2(std::max(footprint * inner, 1.0f));
    // The max with 1 keeps level at 0 or above, even for a zero footprint.
    return texture.sample(compute::float2{x / W, y / H}, level);
}

} // namespace orvane

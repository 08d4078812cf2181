#pragma once
// Lookups in the albedo tables of the BSDF lobes (SheenAlbedo.h,
// LayerAlbedo.h, MicrofacetAlbedo.h): each table holds one row per
// roughness j / (Roughnesses - 1) and one column per view cosine
// i / (Cosines - 1), and is read bilinearly.

#include <algorithm>

namespace orvane::bsdf::detail {

// Position of v in [0, 1] on n points: the lower index and the weight of the
// upper one. v is held to [0, 1]; NaN reads 0 (the callers' other factors
// carry a NaN on).
inline int AlbedoTableCell(float v, int n, float &w) noexcept {
    const float p = (v > 0.0f ? std::min(v, 1.0f) : 0.0f) * static_cast<float>(n - 1);
    const int i = std::min(static_cast<int>(p), n - 2);
    w = p - static_cast<float>(i);
    return i;
}

// The table's value at the view cosine mu and the roughness, both held to
// [0, 1].
template <int Cosines, int Roughnesses>
inline float AlbedoTableLookup(const float *table, float mu, float roughness) noexcept {
    float wm, wr;
    const int i = AlbedoTableCell(mu, Cosines, wm);
    const int j = AlbedoTableCell(roughness, Roughnesses, wr);
    const float *a = table + j * Cosines + i;
    const float *b = a + Cosines;
    const float lower = a[0] + (a[1] - a[0]) * wm;
    const float upper = b[0] + (b[1] - b[0]) * wm;
    return lower + (upper - lower) * wr;
}

} // namespace orvane::bsdf::detail

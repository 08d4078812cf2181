#include "Integrator/Internal/LightSampler/Lights/RectLightBatch.h"

#include "Internal/Utility/SinCos.h"

#include <cmath>

namespace orvane {

void SampleRectLightBatch(RectLightBatch &b, uint32_t count) noexcept {
    const uint32_t n = count < RectLightBatch::kLanes ? count : RectLightBatch::kLanes;
    // detail::SampleSphericalRect and the end of SampleRectLight, with
    // std::clamp and std::max spelled as the selects they are (a clamp is
    // the upper bound's select, then the lower bound's), every operand of a
    // select computed first, so that the loop has no branch.
    #pragma omp simd
    for (uint32_t i = 0; i < n; ++i) {
        const float b0 = b.b0[i], z0 = b.z0[i];
        float sinA = 0.0f, cosA = 0.0f;
        SinCos(b.ux[i] * b.S[i] + b.k[i], sinA, cosA);
        const float fu = (cosA * b0 - b.b1[i]) / sinA;
        const float sign = fu < 0.0f ? 1.0f : -1.0f;
        const float cu0 = (1.0f / std::sqrt(fu * fu + b0 * b0)) * sign;
        const float cu1 = 1.0f < cu0 ? 1.0f : cu0;
        const float cu = cu0 < -1.0f ? -1.0f : cu1;
        const float sq = std::sqrt(1.0f - cu * cu);
        const float sqMax = sq < 1e-7f ? 1e-7f : sq;
        const float xu0 = -(cu * z0) / sqMax;
        const float x0 = b.x0[i], x1 = b.x1[i];
        const float xu1 = x1 < xu0 ? x1 : xu0;
        const float xu = xu0 < x0 ? x0 : xu1;
        const float e = std::sqrt(xu * xu + z0 * z0);
        const float y0 = b.y0[i], y1 = b.y1[i];
        const float h0 = y0 / std::sqrt(e * e + y0 * y0);
        const float h1 = y1 / std::sqrt(e * e + y1 * y1);
        const float hv = h0 + b.uy[i] * (h1 - h0);
        const float yInside = hv * e / std::sqrt(1.0f - hv * hv);
        const float yv = hv * hv < 0.999999f ? yInside : y1;
        const float ox = xu * b.Xx[i] + yv * b.Yx[i] + z0 * b.Zx[i];
        const float oy = xu * b.Xy[i] + yv * b.Yy[i] + z0 * b.Zy[i];
        const float oz = xu * b.Xz[i] + yv * b.Yz[i] + z0 * b.Zz[i];
        const float d = std::sqrt(ox * ox + oy * oy + oz * oz);
        const float dx = ox / d, dy = oy / d, dz = oz / d;
        b.dx[i] = dx;
        b.dy[i] = dy;
        b.dz[i] = dz;
        b.distance[i] = d;
        // One-sided: nothing behind the plane, nothing grazing it.
        const float facing = b.nx[i] * dx + b.ny[i] * dy + b.nz[i] * dz;
        const float unusable = facing >= 0.0f ? 0.0f : 1.0f;
        b.usable[i] = b.front[i] * unusable;
    }
}

} // namespace orvane

#include "Integrator/Internal/LightSampler/Lights/RectLightBatch.h"

#include "Internal/Utility/Acos.h"
#include "Internal/Utility/SinCos.h"

#include <cmath>
#include <cstddef>
#include <limits>

namespace orvane {

namespace {

// The rectangle of lane i: each lane's own set-up fields.
struct LaneRects {
    const RectLightBatch &b;
    float S(size_t i) const noexcept { return b.S[i]; }
    float k(size_t i) const noexcept { return b.k[i]; }
    float b0(size_t i) const noexcept { return b.b0[i]; }
    float b1(size_t i) const noexcept { return b.b1[i]; }
    float z0(size_t i) const noexcept { return b.z0[i]; }
    float x0(size_t i) const noexcept { return b.x0[i]; }
    float x1(size_t i) const noexcept { return b.x1[i]; }
    float y0(size_t i) const noexcept { return b.y0[i]; }
    float y1(size_t i) const noexcept { return b.y1[i]; }
    float Xx(size_t i) const noexcept { return b.Xx[i]; }
    float Xy(size_t i) const noexcept { return b.Xy[i]; }
    float Xz(size_t i) const noexcept { return b.Xz[i]; }
    float Yx(size_t i) const noexcept { return b.Yx[i]; }
    float Yy(size_t i) const noexcept { return b.Yy[i]; }
    float Yz(size_t i) const noexcept { return b.Yz[i]; }
    float Zx(size_t i) const noexcept { return b.Zx[i]; }
    float Zy(size_t i) const noexcept { return b.Zy[i]; }
    float Zz(size_t i) const noexcept { return b.Zz[i]; }
    float nx(size_t i) const noexcept { return b.nx[i]; }
    float ny(size_t i) const noexcept { return b.ny[i]; }
    float nz(size_t i) const noexcept { return b.nz[i]; }
    float front(size_t i) const noexcept { return b.front[i]; }
};

// One rectangle for every lane, held by value: the compiler keeps its
// fields in registers (a pointer into the batch could alias the outputs).
struct SharedRect {
    detail::SphericalRect r;
    compute::float3 n;
    float S(size_t) const noexcept { return r.S; }
    float k(size_t) const noexcept { return r.k; }
    float b0(size_t) const noexcept { return r.b0; }
    float b1(size_t) const noexcept { return r.b1; }
    float z0(size_t) const noexcept { return r.z0; }
    float x0(size_t) const noexcept { return r.x0; }
    float x1(size_t) const noexcept { return r.x1; }
    float y0(size_t) const noexcept { return r.y0; }
    float y1(size_t) const noexcept { return r.y1; }
    float Xx(size_t) const noexcept { return r.X.x; }
    float Xy(size_t) const noexcept { return r.X.y; }
    float Xz(size_t) const noexcept { return r.X.z; }
    float Yx(size_t) const noexcept { return r.Y.x; }
    float Yy(size_t) const noexcept { return r.Y.y; }
    float Yz(size_t) const noexcept { return r.Y.z; }
    float Zx(size_t) const noexcept { return r.Z.x; }
    float Zy(size_t) const noexcept { return r.Z.y; }
    float Zz(size_t) const noexcept { return r.Z.z; }
    float nx(size_t) const noexcept { return n.x; }
    float ny(size_t) const noexcept { return n.y; }
    float nz(size_t) const noexcept { return n.z; }
    float front(size_t) const noexcept { return 1.0f; }
};

// detail::SampleSphericalRect and the end of SampleRectLight (the
// direction as the offset times one reciprocal of its length), with
// std::clamp and std::max spelled as the selects they are (a clamp is the
// upper bound's select, then the lower bound's), every operand of a select
// computed first, so that the loop has no branch. Both kinds of rectangle
// source run these very operations, so their lanes agree bit for bit.
// Lanes first + l for l below m (a constant for a chunk, so that its loop
// is whole vectors).
template <class Rects>
inline void SampleLanes(RectLightBatch &b, const Rects &r, uint32_t first, uint32_t m) noexcept {
    #pragma omp simd
    for (size_t l = 0; l < m; ++l) {
        const size_t i = size_t{first} + l;
        const float b0 = r.b0(i), z0 = r.z0(i);
        float sinA = 0.0f, cosA = 0.0f;
        SinCos(b.ux[i] * r.S(i) + r.k(i), sinA, cosA);
        const float t = cosA * b0 - r.b1(i);
        const float bs = b0 * sinA;
        const float cu0 = (t < 0.0f ? sinA : -sinA) / std::sqrt(t * t + bs * bs);
        const float cu1 = 1.0f < cu0 ? 1.0f : cu0;
        const float cu = cu0 < -1.0f ? -1.0f : cu1;
        const float sq = std::sqrt(1.0f - cu * cu);
        const float sqMax = sq < 1e-7f ? 1e-7f : sq;
        const float xu0 = -(cu * z0) / sqMax;
        const float x0 = r.x0(i), x1 = r.x1(i);
        const float xu1 = x1 < xu0 ? x1 : xu0;
        const float xu = xu0 < x0 ? x0 : xu1;
        const float ee = xu * xu + z0 * z0;
        const float e = std::sqrt(ee);
        const float y0 = r.y0(i), y1 = r.y1(i);
        const float h0 = y0 / std::sqrt(ee + y0 * y0);
        const float h1 = y1 / std::sqrt(ee + y1 * y1);
        const float hv = h0 + b.uy[i] * (h1 - h0);
        const float yInside = hv * e / std::sqrt(1.0f - hv * hv);
        const float yv = hv * hv < 0.999999f ? yInside : y1;
        const float ox = xu * r.Xx(i) + yv * r.Yx(i) + z0 * r.Zx(i);
        const float oy = xu * r.Xy(i) + yv * r.Yy(i) + z0 * r.Zy(i);
        const float oz = xu * r.Xz(i) + yv * r.Yz(i) + z0 * r.Zz(i);
        const float d = std::sqrt(ox * ox + oy * oy + oz * oz);
        const float inv = 1.0f / d;
        const float dx = ox * inv, dy = oy * inv, dz = oz * inv;
        b.ox[i] = ox;
        b.oy[i] = oy;
        b.oz[i] = oz;
        b.dx[i] = dx;
        b.dy[i] = dy;
        b.dz[i] = dz;
        b.distance[i] = d;
        // One-sided: nothing behind the plane, nothing grazing it.
        const float facing = r.nx(i) * dx + r.ny(i) * dy + r.nz(i) * dz;
        const float unusable = facing >= 0.0f ? 0.0f : 1.0f;
        b.usable[i] = r.front(i) * unusable;
    }
}

// RectLightBatch::SetUpLanes over lanes [0, m).
inline void SetUpLanes(RectLightBatch &b, const compute::float3 &p, uint32_t m) noexcept {
    // MakeSphericalRect and Front, operation for operation (the vector
    // operations as their components, in the same order; std::clamp and the
    // flips as selects), so that the loop vectorizes and each lane gives
    // the floats the one-rectangle set-up gives.
    const float qx = p.x, qy = p.y, qz = p.z;
    #pragma omp simd
    for (size_t i = 0; i < m; ++i) {
        const float fx = b.nx[i], fy = b.ny[i], fz = b.nz[i], vx = b.upx[i], vy = b.upy[i], vz = b.upz[i];
        const float Xx_ = fy * vz - fz * vy, Xy_ = fz * vx - fx * vz, Xz_ = fx * vy - fy * vx;
        const float hw = 0.5f * b.w[i], hh = 0.5f * b.h[i];
        const float dx_ = ((b.cx[i] - Xx_ * hw) - vx * hh) - qx;
        const float dy_ = ((b.cy[i] - Xy_ * hw) - vy * hh) - qy;
        const float dz_ = ((b.cz[i] - Xz_ * hw) - vz * hh) - qz;
        const float facing = dx_ * fx + dy_ * fy + dz_ * fz;
        const bool flip = facing < 0.0f;
        const float z0_ = flip ? -facing : facing;
        const float x0_ = dx_ * Xx_ + dy_ * Xy_ + dz_ * Xz_;
        const float y0_ = dx_ * vx + dy_ * vy + dz_ * vz;
        const float x1_ = x0_ + b.w[i], y1_ = y0_ + b.h[i];
        const float e0 = x0_ - x1_, e1 = y1_ - y0_, e2 = x1_ - x0_, e3 = y0_ - y1_;
        const float n0 = y0_ * e0, n1 = x1_ * e1, n2 = y1_ * e2, n3 = x0_ * e3;
        const float zz = z0_ * z0_;
        const float l0 = zz * e0 * e0 + n0 * n0, l1 = zz * e1 * e1 + n1 * n1;
        const float l2 = zz * e2 * e2 + n2 * n2, l3 = zz * e3 * e3 + n3 * n3;
        const float m0 = n0 / std::sqrt(l0), m1 = n1 / std::sqrt(l1), m2 = n2 / std::sqrt(l2),
                    m3 = n3 / std::sqrt(l3);
        const auto clamped = [](float v) {
            const float upper = 1.0f < v ? 1.0f : v;
            return v < -1.0f ? -1.0f : upper;
        };
        const float g0 = Acos(clamped(-m0 * m1)), g1 = Acos(clamped(-m1 * m2));
        const float g2 = Acos(clamped(-m2 * m3)), g3 = Acos(clamped(-m3 * m0));
        const float k_ = kLightTwoPi - g2 - g3;
        const float S0 = g0 + g1 - k_;
        // No solid angle, rounding's tiny or NaN one included, is 0.
        const float finite = S0 < std::numeric_limits<float>::infinity() ? S0 : 0.0f;
        const float S_ = S0 > 0.0f ? finite : 0.0f;
        b.S[i] = S_;
        b.k[i] = k_;
        b.b0[i] = m0;
        b.b1[i] = m2;
        b.z0[i] = z0_;
        b.x0[i] = x0_;
        b.x1[i] = x1_;
        b.y0[i] = y0_;
        b.y1[i] = y1_;
        b.Xx[i] = Xx_, b.Xy[i] = Xy_, b.Xz[i] = Xz_;
        b.Yx[i] = vx, b.Yy[i] = vy, b.Yz[i] = vz;
        b.Zx[i] = flip ? -fx : fx, b.Zy[i] = flip ? -fy : fy, b.Zz[i] = flip ? -fz : fz;
        const float hasAngle = S_ != 0.0f ? 1.0f : 0.0f, notBehind = facing > 0.0f ? 0.0f : 1.0f;
        b.front[i] = hasAngle * notBehind;
    }
}

} // namespace

void RectLightBatch::SetUpLanes(const compute::float3 &p, uint32_t count) noexcept {
    uint32_t m = count < kLanes ? count : kLanes;
    asm("" : "+r"(m));
    orvane::SetUpLanes(*this, p, m);
}

void SampleRectLightBatch(RectLightBatch &b, uint32_t count) noexcept {
    SampleLanes(b, LaneRects{b}, 0u, count < RectLightBatch::kLanes ? count : RectLightBatch::kLanes);
}

void SampleOneRectLightChunk(RectLightBatch &b, const detail::SphericalRect &r, const LightShapeClosure &c,
                             uint32_t first, uint32_t count) noexcept {
    // The count hidden from the optimizer: a known count of 8 gets the loop
    // unrolled whole before it is vectorized, and the unrolled lanes no
    // longer vectorize.
    uint32_t m = count < RectLightBatch::kChunk ? count : RectLightBatch::kChunk;
    asm("" : "+r"(m));
    SampleLanes(b, SharedRect{r, c.direction}, first, m);
}

} // namespace orvane

// The batched rectangle-light sampling against SampleRectLight, lane by
// lane, on random rectangles, shading points (in front, behind, in the
// plane and grazing it) and 2-D numbers: the same direction, distance and
// density, and usable exactly when the one-sample function leaves a
// positive pdf (and a usable lane's point on the rectangle, its direction
// of unit length); and the set-ups made in the lanes are MakeSphericalRect's.

#include "Integrator/Internal/LightSampler/Lights/RectLightBatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace orvane {
namespace {

using compute::float2;
using compute::float3;

// A rectangle whose height axis is, for one in two, made perpendicular to
// its normal from a vector nearly along it, as the light table does with
// such a light's `up`: the axis is then off by a rounding error that tilts
// the samples out of the plane.
LightShapeClosure RandomRect(std::mt19937 &rng, bool roughFrame) {
    std::uniform_real_distribution<float> pos(-5.0f, 5.0f), size(0.01f, 4.0f), dir(-1.0f, 1.0f);
    LightShapeClosure c;
    c.position = float3{pos(rng), pos(rng), pos(rng)};
    float3 n{dir(rng), dir(rng), dir(rng)};
    n = compute::normalize(n + float3{0.0f, 1e-3f, 0.0f});
    c.direction = n;
    const float3 up = roughFrame ? n + 1e-4f * float3{dir(rng), dir(rng), dir(rng)} : float3{0.3f, 0.9f, 0.2f};
    c.up = compute::normalize(up - compute::dot(up, n) * n);
    c.size = float3{size(rng), size(rng), 180.0f};
    return c;
}

// Points of every kind: anywhere, just over the rectangle (its samples then
// graze the plane, and rounding decides their side), exactly in the plane.
float3 RandomPoint(std::mt19937 &rng, const LightShapeClosure &c, int kind) {
    std::uniform_real_distribution<float> pos(-8.0f, 8.0f), over(0.0f, 1e-2f);
    const float3 q{pos(rng), pos(rng), pos(rng)};
    if (kind == 0) return q;
    const float3 inPlane = q - c.direction * compute::dot(q - c.position, c.direction);
    if (kind == 2) return inPlane;
    const float3 X = compute::cross(c.direction, c.up);
    return c.position + X * (0.3f * pos(rng)) + c.up * (0.3f * pos(rng)) + c.direction * over(rng);
}

TEST(RectLightBatch, LanesAreSampleRectLight) {
    std::mt19937 rng(7u);
    std::uniform_real_distribution<float> uni(0.0f, 1.0f);
    int grazingRejected = 0, behind = 0, usable = 0;
    for (int round = 0; round < 400; ++round) {
        // A batch of up to 32 lanes over a few rectangles and one point.
        const bool rough = round % 2 == 1;
        const LightShapeClosure rects[3] = {RandomRect(rng, rough), RandomRect(rng, rough), RandomRect(rng, rough)};
        const float3 p = RandomPoint(rng, rects[0], round % 3);
        const uint32_t count = 1u + static_cast<uint32_t>(uni(rng) * 31.99f);
        RectLightBatch batch;
        LightShapeClosure laneRect[RectLightBatch::kLanes];
        float2 laneU[RectLightBatch::kLanes];
        for (uint32_t i = 0; i < count; ++i) {
            laneRect[i] = rects[std::min(2u, static_cast<uint32_t>(uni(rng) * 3.0f))];
            // The edges of the unit square too.
            laneU[i] = i < 4 ? float2{static_cast<float>(i & 1u), static_cast<float>(i >> 1u)}
                             : float2{uni(rng), uni(rng)};
            batch.SetLaneLight(i, laneRect[i], laneU[i]);
        }
        batch.SetUpLanes(p, count);
        batch.Run(count);
        for (uint32_t i = 0; i < count; ++i) {
            LightSample s;
            SampleRectLight(s, laneRect[i], p, laneU[i]);
            SCOPED_TRACE(testing::Message() << "round " << round << " lane " << i);
            EXPECT_EQ(batch.usable[i] != 0.0f, s.pdf > 0.0f);
            if (batch.front[i] == 0.0f) {
                ++behind;
                EXPECT_FALSE(s.pdf > 0.0f);
                continue;
            }
            EXPECT_EQ(batch.Density(i), detail::RectDensity(detail::MakeSphericalRect(laneRect[i], p)));
            // Bit for bit, NaN for NaN.
            const float3 o = detail::SampleSphericalRect(detail::MakeSphericalRect(laneRect[i], p), laneU[i]);
            const float got[7] = {batch.dx[i], batch.dy[i], batch.dz[i], batch.distance[i],
                                  batch.ox[i], batch.oy[i], batch.oz[i]};
            const float want[7] = {s.direction.x, s.direction.y, s.direction.z, s.distance, o.x, o.y, o.z};
            for (int k = 0; k < 7; ++k)
                EXPECT_TRUE(got[k] == want[k] || (std::isnan(got[k]) && std::isnan(want[k])))
                    << k << ": " << got[k] << " against " << want[k];
            if (!(s.pdf > 0.0f)) {
                ++grazingRejected;
                continue;
            }
            ++usable;
            // Sound, whatever the floats: a unit direction along the offset,
            // the offset's length, and a point of the rectangle.
            const float3 d{batch.dx[i], batch.dy[i], batch.dz[i]}, offset{batch.ox[i], batch.oy[i], batch.oz[i]};
            const float along = compute::length(offset);
            EXPECT_NEAR(compute::length(d), 1.0f, 1e-6f);
            EXPECT_NEAR(batch.distance[i], along, 1e-6f * along);
            EXPECT_GT(compute::dot(d, offset), (1.0f - 1e-6f) * along);
            // (A rough frame tilts the rectangle sampled out of the light's
            // plane by its rounding error times its size.)
            if (rough) continue;
            float up = 0.0f, vp = 0.0f;
            detail::RectUV(laneRect[i], p + offset, up, vp);
            EXPECT_LE(std::max(std::abs(up), std::abs(vp)), 0.5f + 1e-3f);
            EXPECT_LE(std::abs(compute::dot(p + offset - laneRect[i].position, laneRect[i].direction)),
                      1e-3f * (1.0f + along));
        }
    }
    // Every branch was taken.
    EXPECT_GT(usable, 1000);
    EXPECT_GT(behind, 100);
    EXPECT_GT(grazingRejected, 0);
}

// Lanes that share one rectangle, its set-up given once, against the same
// lanes each setting that rectangle up: the same floats (NaN for NaN) and
// usability, on the points of every kind that see the rectangle's front.
TEST(RectLightBatch, SharedRectangleIsEveryLaneItsOwn) {
    std::mt19937 rng(13u);
    std::uniform_real_distribution<float> uni(0.0f, 1.0f);
    int rounds = 0, rejected = 0;
    for (int round = 0; round < 600; ++round) {
        const LightShapeClosure rect = RandomRect(rng, round % 2 == 1);
        const float3 p = RandomPoint(rng, rect, round % 3);
        const detail::SphericalRect r = detail::MakeSphericalRect(rect, p);
        if (!RectLightBatch::Front(r, rect)) continue;
        ++rounds;
        const uint32_t count = 1u + static_cast<uint32_t>(uni(rng) * 31.99f);
        // The shared set-up over all lanes, chunk by chunk.
        RectLightBatch own, chunked;
        for (uint32_t i = 0; i < RectLightBatch::kLanes; ++i) {
            const float2 u = i < 4 ? float2{static_cast<float>(i & 1u), static_cast<float>(i >> 1u)}
                                   : float2{uni(rng), uni(rng)};
            if (i < count) own.SetLaneLight(i, rect, u);
            chunked.ux[i] = u.x;
            chunked.uy[i] = u.y;
        }
        own.SetUpLanes(p, count);
        own.Run(count);
        for (uint32_t first = 0; first < RectLightBatch::kLanes; first += RectLightBatch::kChunk)
            SampleOneRectLightChunk(chunked, r, rect, first);
        for (uint32_t i = 0; i < count; ++i) {
            SCOPED_TRACE(testing::Message() << "round " << round << " lane " << i);
            const float want[8] = {own.dx[i], own.dy[i], own.dz[i], own.distance[i],
                                   own.usable[i], own.ox[i], own.oy[i], own.oz[i]};
            const float got[8] = {chunked.dx[i], chunked.dy[i], chunked.dz[i], chunked.distance[i],
                                  chunked.usable[i], chunked.ox[i], chunked.oy[i], chunked.oz[i]};
            for (int k = 0; k < 8; ++k)
                EXPECT_TRUE(got[k] == want[k] || (std::isnan(got[k]) && std::isnan(want[k])))
                    << k << ": " << got[k] << " against " << want[k];
            if (own.usable[i] == 0.0f) ++rejected;
        }
    }
    EXPECT_GT(rounds, 200);
    EXPECT_GT(rejected, 0);
}

// Set-ups made in the lanes from each lane's light against the one-light
// set-up of each lane's light: every field and `front` the same floats (NaN
// for NaN), on points of every kind (behind, in the plane, grazing);
// NotBehind is Front's half that needs no set-up.
TEST(RectLightBatch, LanesSetUpTheirRectanglesAsMakeSphericalRect) {
    std::mt19937 rng(29u);
    std::uniform_real_distribution<float> uni(0.0f, 1.0f);
    int front = 0, behind = 0, noSolidAngle = 0;
    for (int round = 0; round < 600; ++round) {
        const bool rough = round % 2 == 1;
        const LightShapeClosure rects[3] = {RandomRect(rng, rough), RandomRect(rng, rough), RandomRect(rng, rough)};
        const float3 p = RandomPoint(rng, rects[round % 3], round % 3);
        const uint32_t count = 1u + static_cast<uint32_t>(uni(rng) * 31.99f);
        RectLightBatch lanes;
        detail::SphericalRect own[RectLightBatch::kLanes];
        float ownFront[RectLightBatch::kLanes];
        for (uint32_t i = 0; i < count; ++i) {
            const LightShapeClosure &c = rects[std::min(2u, static_cast<uint32_t>(uni(rng) * 3.0f))];
            const float2 u{uni(rng), uni(rng)};
            const detail::SphericalRect r = detail::MakeSphericalRect(c, p);
            own[i] = r;
            ownFront[i] = RectLightBatch::Front(r, c) ? 1.0f : 0.0f;
            lanes.SetLaneLight(i, c, u);
            EXPECT_EQ(RectLightBatch::NotBehind(c, p), !(compute::dot(r.d, c.direction) > 0.0f));
            if (RectLightBatch::Front(r, c)) ++front;
            else if (r.S == 0.0f) ++noSolidAngle;
            else ++behind;
        }
        lanes.SetUpLanes(p, count);
        for (uint32_t i = 0; i < count; ++i) {
            SCOPED_TRACE(testing::Message() << "round " << round << " lane " << i);
            const detail::SphericalRect &r = own[i];
            const float want[19] = {r.S,   r.k,   r.b0,  r.b1,  r.z0,  r.x0,  r.x1,  r.y0,  r.y1,       r.X.x,
                                    r.X.y, r.X.z, r.Y.x, r.Y.y, r.Y.z, r.Z.x, r.Z.y, r.Z.z, ownFront[i]};
            const float got[19] = {lanes.S[i],  lanes.k[i],  lanes.b0[i], lanes.b1[i], lanes.z0[i],
                                   lanes.x0[i], lanes.x1[i], lanes.y0[i], lanes.y1[i], lanes.Xx[i],
                                   lanes.Xy[i], lanes.Xz[i], lanes.Yx[i], lanes.Yy[i], lanes.Yz[i],
                                   lanes.Zx[i], lanes.Zy[i], lanes.Zz[i], lanes.front[i]};
            for (int k = 0; k < 19; ++k)
                EXPECT_TRUE(got[k] == want[k] || (std::isnan(got[k]) && std::isnan(want[k])))
                    << k << ": " << got[k] << " against " << want[k];
        }
    }
    EXPECT_GT(front, 1000);
    EXPECT_GT(behind, 1000);
    EXPECT_GT(noSolidAngle, 0);
}

} // namespace
} // namespace orvane

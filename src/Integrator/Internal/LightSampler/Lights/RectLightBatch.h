#pragma once
// Many samples of rectangle lights from one shading point at once, for the
// resampled light choice: SampleRectLight's direction, distance and
// usability for a batch of 2-D numbers, each lane with the spherical
// rectangle of its own light (the set-up made once per light and shading
// point, not once per sample).
//
// The lanes run the operations of detail::SampleSphericalRect and
// SampleRectLight in their order, as a plain loop over arrays that the
// compiler vectorizes (the sine and cosine included: SinCos.h), so that a
// lane gives the very floats that the one-sample functions give for the
// same inputs, and the one sample a caller keeps can be completed by
// SampleRectLight itself.

#include "Integrator/Internal/LightSampler/Lights/RectLight.h"

#include <orvane/compute/Math.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace orvane {

// Structure of arrays over up to kLanes samples. Inputs: each lane's
// rectangle and 2-D number (SetLaneLight), and the rectangles' set-up
// fields made from them (SetUpLanes); outputs: the unit
// direction, the distance, and whether SampleRectLight would leave the
// sample's pdf positive (the rectangle has some solid angle, the point is
// in front of it and the direction meets its front).
struct RectLightBatch {
    static constexpr uint32_t kLanes = 32;
    static constexpr uint32_t kChunk = 16; // lanes a chunk call samples

    // Inputs.
    float S[kLanes], k[kLanes], b0[kLanes], b1[kLanes], z0[kLanes];
    float x0[kLanes], x1[kLanes], y0[kLanes], y1[kLanes];
    float Xx[kLanes], Xy[kLanes], Xz[kLanes], Yx[kLanes], Yy[kLanes], Yz[kLanes], Zx[kLanes], Zy[kLanes],
        Zz[kLanes];
    float nx[kLanes], ny[kLanes], nz[kLanes]; // the light's facing direction
    float front[kLanes];                      // 1 when dot(d, facing) <= 0 and S > 0, else 0
    float ux[kLanes], uy[kLanes];
    // The lanes' lights, for SetUpLanes: centre, up vector, width and
    // height (the facing direction is n).
    float cx[kLanes], cy[kLanes], cz[kLanes], upx[kLanes], upy[kLanes], upz[kLanes], w[kLanes], h[kLanes];
    // Outputs: the offset from the point to the sample (SampleSphericalRect's
    // result), its unit direction and its length.
    float ox[kLanes], oy[kLanes], oz[kLanes];
    float dx[kLanes], dy[kLanes], dz[kLanes], distance[kLanes];
    float usable[kLanes]; // 1 or 0

    // The lane's light and 2-D number; its set-up fields and `front` are
    // left to SetUpLanes.
    void SetLaneLight(uint32_t i, const LightShapeClosure &c, const compute::float2 &u) noexcept {
        cx[i] = c.position.x, cy[i] = c.position.y, cz[i] = c.position.z;
        upx[i] = c.up.x, upy[i] = c.up.y, upz[i] = c.up.z;
        w[i] = c.size.x;
        h[i] = c.size.y;
        nx[i] = c.direction.x, ny[i] = c.direction.y, nz[i] = c.direction.z;
        ux[i] = u.x;
        uy[i] = u.y;
    }

    // The set-up fields and `front` of lanes [0, count) from their lights
    // (SetLaneLight), seen from p: the very floats that MakeSphericalRect and
    // Front give, every lane at once.
    void SetUpLanes(const compute::float3 &p, uint32_t count) noexcept;

    // Front's second half, which needs no set-up: the point p is not behind
    // the rectangle (its corner's offset as MakeSphericalRect has it).
    static bool NotBehind(const LightShapeClosure &c, const compute::float3 &p) noexcept {
        const compute::float3 d = detail::RectCornerOffset(c, compute::cross(c.direction, c.up), p);
        return !(compute::dot(d, c.direction) > 0.0f);
    }

    // Whether samples of the rectangle from its point can be usable at
    // all: it has some solid angle and the point is not behind it.
    static bool Front(const detail::SphericalRect &r, const LightShapeClosure &c) noexcept {
        return r.S != 0.0f && !(compute::dot(r.d, c.direction) > 0.0f);
    }

    // detail::RectDensity of the lane's rectangle.
    float Density(uint32_t i) const noexcept { return S[i] > 0.0f ? 1.0f / S[i] : 0.0f; }

    // Samples lanes [0, count).
    void Run(uint32_t count) noexcept;
};

// The same inputs and outputs for any count; out of line, so that the
// loops are compiled once (and, where the kernel layer builds them so, for
// the processor's wider vector units).
void SampleRectLightBatch(RectLightBatch &batch, uint32_t count) noexcept;

// Lanes [first, first + count) (count <= kChunk, first + count <= kLanes)
// that all sample one rectangle `r` of light `c`, seen from a point in front
// of it (Front): only ux and uy are read, the set-up is not copied into the
// lanes, and the outputs are those that SetLane with r and Run would give,
// bit for bit.
void SampleOneRectLightChunk(RectLightBatch &batch, const detail::SphericalRect &r, const LightShapeClosure &c,
                             uint32_t first, uint32_t count = RectLightBatch::kChunk) noexcept;

inline void RectLightBatch::Run(uint32_t count) noexcept { SampleRectLightBatch(*this, count); }

} // namespace orvane

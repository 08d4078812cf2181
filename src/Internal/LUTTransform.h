#pragma once
// Grades linear RGBA pixels with a three-dimensional color look-up table read
// from a Cube LUT file. The table is applied in ACEScct space: red, green and
// blue are encoded with the ACEScct curve, clamped to [0, 1], looked up with
// trilinear interpolation from eight point reads of the lattice, and decoded
// back to linear; alpha passes through.
//
// Construct, Compile once, then Transform every image to grade. A transform
// that holds no table (never compiled, its file missing or without rows) grades
// nothing: Transform then leaves the pixels as they are.

#include "Internal/CubeLutFile.h"

#include <orvane/compute/Device.h>
#include <orvane/compute/Kernel.h>
#include <orvane/compute/Volume.h>

#include <cmath>
#include <string>

namespace orvane {

// ACEScct with its constants in single precision.
namespace acescct {
constexpr float A = 10.540237426757812f;
constexpr float B = 0.072905533015728f;
constexpr float linearBreak = 0.0078125f;        // 2^-7
constexpr float encodedBreak = 0.155251145362854f; // A * 2^-7 + B

inline float Encode(float u) noexcept { return u <= linearBreak ? A * u + B : (std::log2(u) + 9.72f) / 17.52f; }
inline float Decode(float v) noexcept { return v <= encodedBreak ? (v - B) / A : std::exp2(17.52f * v - 9.72f); }
} // namespace acescct

// One pixel through the lattice (N taken from the lattice's size).
inline compute::float4 ApplyLattice(const compute::VolumeView<float> &lattice, const compute::float4 &c) noexcept {
    using namespace compute;
    const float3 e = saturate(float3{acescct::Encode(c.x), acescct::Encode(c.y), acescct::Encode(c.z)});
    const uint3 n = lattice.size();
    const float3 p = e * make_float3(float(n.x - 1u), float(n.y - 1u), float(n.z - 1u));
    const uint3 q{p}; // p >= 0: truncation is the floor
    const float3 t = p - float3{q};
    float3 corner[8];
    for (uint j = 0; j < 8; ++j) {
        const uint3 at{std::min(q.x + (j & 1u), n.x - 1u), std::min(q.y + ((j >> 1u) & 1u), n.y - 1u),
                       std::min(q.z + ((j >> 2u) & 1u), n.z - 1u)};
        corner[j] = lattice.read(at).xyz();
    }
    const auto mix = [](const float3 &a, const float3 &b, float s) { return a + s * (b - a); };
    const float3 a0 = mix(corner[0], corner[1], t.x), a1 = mix(corner[2], corner[3], t.x);
    const float3 a2 = mix(corner[4], corner[5], t.x), a3 = mix(corner[6], corner[7], t.x);
    const float3 b0 = mix(a0, a1, t.y), b1 = mix(a2, a3, t.y);
    const float3 v = mix(b0, b1, t.z);
    return {acescct::Decode(v.x), acescct::Decode(v.y), acescct::Decode(v.z), c.w};
}

class LUTTransform {
public:
    using ApplyShader = compute::Shader<1, compute::VolumeView<float>, compute::BufferView<compute::float4>>;

    // Reads the file, uploads the lattice and compiles the apply kernel; returns
    // once the lattice is on the device. A file that cannot be opened, or holds
    // no row, is logged and changes nothing.
    void Compile(compute::Device &device, const std::string &path);

    // The dispatch that grades `image` in place (one thread per pixel), for the
    // caller to put on its stream or command list; a command that does nothing
    // while no table is loaded.
    compute::Command Transform(compute::BufferView<compute::float4> image) const;

    bool Loaded() const { return static_cast<bool>(lattice); }
    uint32_t LatticeSize() const { return lattice.size().x; }

private:
    ApplyShader shader;
    compute::Volume<float> lattice;
};

} // namespace orvane

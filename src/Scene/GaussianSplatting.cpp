#include "Scene/GaussianSplatting.h"

#include "Internal/MachineLearning/Sigmoid.h"
#include "Scene/Files/PlyReader.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>

namespace orvane {

using compute::float3;
using compute::float4;

namespace {

// Splat files store colour as the coefficient of the zeroth spherical
// harmonic, about mid-grey; renderer and splat lights read linear colour.
// A coefficient far below grey would give a negative colour, which no
// compositing can show, so it stops at black.
float DCToColour(float dc) { return std::max(0.5f + 0.2820948f * dc, 0.0f); }

// A fixed scene of two splat clusters for tests and demos, the same on every
// call: its own generator, seeded 12345, 24-bit uniform draws.
GaussianSplatting *MakeTestSet() {
    auto *set = new GaussianSplatting("test_gs");
    std::mt19937 generator(12345u);
    const auto draw = [&generator] { return static_cast<float>(generator() >> 8) * 0x1.0p-24f; };
    set->splats.reserve(256);
    const auto add = [&](float3 offset, float3 spread, float3 scale, float4 quat, float4 radiance) {
        SplatGaussian splat;
        splat.position.z = spread.z * draw() + offset.z;
        splat.position.y = spread.y * draw() + offset.y;
        splat.position.x = spread.x * draw() + offset.x;
        splat.scale = scale;
        splat.quat = quat;
        splat.radiance = radiance;
        set->splats.push_back(splat);
    };
    // 60 degrees about the diagonal: (sin 30 / sqrt 3) per axis, cos 30.
    const float4 diagonal{0.28867513f, 0.28867513f, 0.28867513f, 0.8660254f};
    for (int i = 0; i < 128; ++i)
        add({-5.0f, 0.0f, 5.0f}, {0.5f, 6.0f, 1.0f}, {0.02f, 0.05f, 0.01f}, diagonal, {100.0f, 100.0f, 100.0f, 1.0f});
    for (int i = 0; i < 128; ++i)
        add({5.0f, 0.0f, 0.0f}, {0.5f, 4.0f, 1.0f}, {0.02f, 0.04f, 0.01f}, {0.0f, 0.0f, 0.0f, 1.0f},
            {1.0f, 1.0f, 1.0f, 1.0f});
    return set;
}

} // namespace

GaussianSplatting::GaussianSplatting(const std::string &id) : Geometry(id) {}

GaussianSplatting *GaussianSplatting::Load(const std::string &path) {
    if (path == "test_gs") return MakeTestSet();

    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("Could not open file " + path);

    PlyReader ply;
    ply.ParseHeader(file);
    const size_t positions = ply.RequestFloatProperties("vertex", {"x", "y", "z"});
    const size_t scales = ply.RequestFloatProperties("vertex", {"scale_0", "scale_1", "scale_2"});
    const size_t rotations = ply.RequestFloatProperties("vertex", {"rot_0", "rot_1", "rot_2", "rot_3"});
    const size_t colors = ply.RequestFloatProperties("vertex", {"f_dc_0", "f_dc_1", "f_dc_2", "opacity"});
    ply.Read(file);

    const std::vector<float> &p = ply.Data(positions);
    const std::vector<float> &s = ply.Data(scales);
    const std::vector<float> &r = ply.Data(rotations);
    const std::vector<float> &c = ply.Data(colors);
    const size_t count = static_cast<size_t>(ply.Count(positions));

    auto set = std::make_unique<GaussianSplatting>(path);
    set->splats.resize(count);
    for (size_t i = 0; i < count; ++i) {
        SplatGaussian &splat = set->splats[i];
        splat.position = {p[3 * i], p[3 * i + 1], p[3 * i + 2]};
        splat.scale = {std::abs(std::exp(s[3 * i])), std::abs(std::exp(s[3 * i + 1])), std::abs(std::exp(s[3 * i + 2]))};
        splat.radiance = {DCToColour(c[4 * i]), DCToColour(c[4 * i + 1]), DCToColour(c[4 * i + 2]),
                          nn::sigmoid(c[4 * i + 3])};
        const float w = r[4 * i], x = r[4 * i + 1], y = r[4 * i + 2], z = r[4 * i + 3];
        const float n = std::sqrt(y * y + x * x + z * z + w * w);
        // A zero quaternion has no direction; it is taken as no rotation rather
        // than turned into NaNs that would poison every kernel reading it.
        if (n > 0.0f && std::isfinite(n)) {
            const float inv = 1.0f / n;
            splat.quat = {x * inv, y * inv, z * inv, w * inv};
        } else {
            splat.quat = {0.0f, 0.0f, 0.0f, 1.0f};
        }
    }
    return set.release();
}

} // namespace orvane

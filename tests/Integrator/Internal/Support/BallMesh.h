#pragma once
// The latitude-longitude mesh of a ball that the integrator tests render and
// walk: `rings` rings of `segments` vertices from pole to pole (each pole
// `segments` coincident vertices), two triangles per quad, wound
// counter-clockwise seen from outside. A closed convex polyhedron inside the
// sphere of `radius` around `centre`.

#include <orvane/compute/Math.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace orvane::test {

inline void BallMesh(const compute::float3 &centre, float radius, uint32_t rings, uint32_t segments,
                     std::vector<compute::float3> &vertices, std::vector<std::array<uint32_t, 3>> &triangles) {
    vertices.clear();
    triangles.clear();
    const float pi = 3.14159265f;
    for (uint32_t i = 0; i <= rings; ++i) {
        const float theta = pi * static_cast<float>(i) / static_cast<float>(rings);
        for (uint32_t j = 0; j < segments; ++j) {
            const float phi = 2.0f * pi * static_cast<float>(j) / static_cast<float>(segments);
            // sin(pi) is not 0 in float: the last ring would be a tiny open
            // polygon, not a pole.
            const float s = i == rings ? 0.0f : std::sin(theta);
            vertices.push_back(centre + compute::float3{s * std::cos(phi), s * std::sin(phi), std::cos(theta)} * radius);
        }
    }
    for (uint32_t i = 0; i < rings; ++i)
        for (uint32_t j = 0; j < segments; ++j) {
            const uint32_t a = i * segments + j, b = i * segments + (j + 1) % segments;
            const uint32_t c = a + segments, d = b + segments;
            triangles.push_back({a, c, d});
            triangles.push_back({a, d, b});
        }
}

} // namespace orvane::test

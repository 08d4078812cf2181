#include "RenderCore/Internal/DeviceBuild/MeshBuildKernels.h"

#include "Internal/Utility/Onb.h"

namespace orvane {

using namespace compute;

namespace {

// Writes the fan triangles of one face: triangle i has the corners
// (c0, c0 + i + 1, c0 + i + 2), the last two swapped under the winding flag.
inline void WriteFan(bool winding, uint first, uint c0, int count, BufferView<uint> faceVertexIndices,
                     BufferView<Triangle> triangles, BufferView<Triangle> cornerTriangles) noexcept {
    for (int i = 0; i + 2 < count; ++i) {
        const uint a = c0;
        uint b = c0 + static_cast<uint>(i) + 1u;
        uint c = c0 + static_cast<uint>(i) + 2u;
        if (winding) std::swap(b, c);
        cornerTriangles.write(first + i, Triangle{a, b, c});
        triangles.write(first + i, Triangle{faceVertexIndices.read(a), faceVertexIndices.read(b),
                                            faceVertexIndices.read(c)});
    }
}

constexpr uint kClipped = 0xFFFFFFFFu;

} // namespace

TriangulationShader FanTriangulationKernel(const Device &device) {
    return device.compile<1>(
        [](bool winding, BufferView<uint2> faceRanges, BufferView<uint> faceVertexIndices, BufferView<uint> faceSizes,
           BufferView<Triangle> triangles, BufferView<Triangle> cornerTriangles, BufferView<float3>, uint n) {
            const uint f = dispatch_x();
            if (f >= n) return;
            const uint2 range = faceRanges.read(f);
            WriteFan(winding, range.x, range.y, static_cast<int>(faceSizes.read(f)), faceVertexIndices, triangles,
                     cornerTriangles);
        },
        ShaderOption{.name = "FanTriangulationKernel"});
}

TriangulationShader EarClippingTriangulationKernel(const Device &device) {
    return device.compile<1>(
        [](bool winding, BufferView<uint2> faceRanges, BufferView<uint> faceVertexIndices, BufferView<uint> faceSizes,
           BufferView<Triangle> triangles, BufferView<Triangle> cornerTriangles, BufferView<float3> positions,
           uint n) {
            const uint f = dispatch_x();
            if (f >= n) return;
            const uint2 range = faceRanges.read(f);
            const uint first = range.x;
            const uint c0 = range.y;
            const uint count = faceSizes.read(f);
            // A triangle needs no search; a face too large for the local
            // arrays (the host never sends one) is fanned rather than overrun.
            if (count <= 3u || count > kEarClippingMaxCorners) {
                WriteFan(winding, first, c0, static_cast<int>(count), faceVertexIndices, triangles, cornerTriangles);
                return;
            }

            uint3 ring[kEarClippingMaxCorners];      // vertex (kClipped once clipped), previous, next
            float3 points[kEarClippingMaxCorners];   // positions, then plane coordinates
            Triangle found[kEarClippingMaxCorners]{}; // vertex triangles
            Triangle foundCorners[kEarClippingMaxCorners]{};
            for (uint k = 0; k < count; ++k) {
                ring[k] = uint3{faceVertexIndices.read(c0 + k), k == 0u ? count - 1u : k - 1u,
                                k + 1u < count ? k + 1u : 0u};
                points[k] = positions.read(ring[k].x);
            }

            // Newell's normal, then the face's own plane: in the right-handed
            // frame of that normal the polygon runs counter-clockwise.
            float3 normal{0.0f};
            for (uint k = 0; k < count; ++k) {
                const float3 a = points[k];
                const float3 b = points[(k + 1u) % count];
                normal.x += (a.y - b.y) * (a.z + b.z);
                normal.y += (a.z - b.z) * (a.x + b.x);
                normal.z += (a.x - b.x) * (a.y + b.y);
            }
            // A face of collinear corners has no plane and no ear.
            const float normalLength = length(normal);
            uint remaining = normalLength > 0.0f && !isinf(normalLength) ? count : 0u;
            Onb frame;
            frame.Construct(remaining ? normal / normalLength : float3{0.0f, 0.0f, 1.0f});
            for (uint k = 0; k < count; ++k) points[k] = frame.GetTransform(points[k]);

            uint clipped = 0;
            // Records the triangle of the ring's corners (p, q, r), turned
            // under the winding flag.
            const auto record = [&](uint p, uint q, uint r) {
                if (winding) std::swap(p, r);
                found[clipped] = Triangle{ring[p].x, ring[q].x, ring[r].x};
                foundCorners[clipped] = Triangle{c0 + p, c0 + q, c0 + r};
                ++clipped;
            };
            while (remaining >= 3u) {
                bool progress = false;
                for (uint i = 0; i < count; ++i) {
                    if (ring[i].x == kClipped) continue;
                    const uint prev = ring[i].y;
                    const uint next = ring[i].z;
                    const float3 a = points[prev];
                    const float3 b = points[i];
                    const float3 c = points[next];
                    const float2 e1{b.x - a.x, b.y - a.y};
                    const float2 e2{c.x - b.x, c.y - b.y};
                    // Reflex and straight corners are no ears.
                    if (e1.x * e2.y - e1.y * e2.x <= 0.0f) continue;
                    bool ear = true;
                    for (uint j = 0; j < count; ++j) {
                        if (j == i || j == prev || j == next || ring[j].x == kClipped) continue;
                        if (PointInTriangle2D(points[j], a, b, c)) {
                            ear = false;
                            break;
                        }
                    }
                    if (!ear) continue;
                    record(prev, i, next);
                    ring[i].x = kClipped;
                    ring[prev].z = next;
                    ring[next].y = prev;
                    --remaining;
                    progress = true;
                    break; // the search restarts at corner 0
                }
                if (!progress) break;
            }
            // Corners left without an ear (two corners at one place, as at a
            // cone's apex, make every corner fail the test) are fanned from
            // the first of them rather than dropped: what the face covers is
            // theirs.
            uint start = 0;
            while (remaining >= 3u && ring[start].x == kClipped) ++start;
            for (uint b = ring[start].z; remaining >= 3u; b = ring[b].z, --remaining) record(start, b, ring[b].z);
            for (uint t = 0; t + 2u < count; ++t) {
                triangles.write(first + t, found[t]);
                cornerTriangles.write(first + t, foundCorners[t]);
            }
        },
        ShaderOption{.name = "EarClippingTriangulationKernel"});
}

AddFloat3Shader AddFloat3Kernel(const Device &device) {
    return device.compile<1>(
        [](BufferView<float3> first, BufferView<float3> second, BufferView<float3> output, uint n) {
            const uint i = dispatch_x();
            if (i >= n) return;
            output.write(i, first.read(i) + second.read(i));
        },
        ShaderOption{.name = "AddFloat3Kernel"});
}

} // namespace orvane

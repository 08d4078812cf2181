// NanoVDB grids as the kernels' accessors read them from a buffer slot (a
// volume asset's bytes are uploaded as they are): the float reader on any
// bytes, the vector reader on bytes its check lets through (as the vector
// field does), at the root box's corners and centre, outside it, at extreme
// coordinates and at positions between voxels. A buffer whose offsets lead
// outside it must read 0 there, never past its end.
#include "fuzz/FuzzTarget.h"

#include "Integrator/Internal/RayTracer/VectorFieldRayTracer/NanovdbVec3Accessor.h"
#include "Internal/Utility/NanovdbAccessor.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <cmath>
#include <vector>

namespace orvane::fuzz {

bool FuzzOne(const uint8_t *data, size_t size) {
    // Exactly the input's bytes, so that AddressSanitizer sees any read past them.
    std::vector<std::byte> bytes(size);
    if (size) std::memcpy(bytes.data(), data, size);
    const compute::ByteBufferView view{bytes.data(), bytes.size()};
    const NanovdbAccessor scalar{view};
    const bool vectorGrid = NanovdbVec3Accessor::GridProblem(bytes.data(), bytes.size()).empty();
    const NanovdbVec3Accessor vector{vectorGrid ? view : compute::ByteBufferView{}};

    compute::int3 lo, hi;
    scalar.get_meta_data(lo, hi);
    compute::int3 vlo, vhi;
    vector.get_meta_data(vlo, vhi);
    const auto mid = [](int a, int b) { return static_cast<int>((static_cast<int64_t>(a) + b) / 2); };
    const compute::int3 points[] = {lo, hi, {mid(lo.x, hi.x), mid(lo.y, hi.y), mid(lo.z, hi.z)},
                                    {0, 0, 0}, {-1, -1, -1}, {INT_MIN, INT_MIN, INT_MIN},
                                    {INT_MAX, INT_MAX, INT_MAX}, {4095, -4096, 127}};
    for (const compute::int3 &p : points) {
        (void)scalar.get_value(p);
        (void)vector.get_value(p);
    }
    // Positions come from rays marched through the grid's box: finite.
    const auto inside = [](int v, float d) { return static_cast<float>(std::clamp(v, -(1 << 24), 1 << 24)) + d; };
    const compute::float3 positions[] = {{0.5f, 0.5f, 0.5f},
                                         {inside(hi.x, 0.25f), inside(lo.y, -0.75f), 3.5f},
                                         {-1e6f, 2e6f, -0.5f}};
    for (const compute::float3 &p : positions) {
        (void)scalar.get_value(p);
        (void)vector.get_value(p);
    }
    // Whether the bytes look like a grid at all: a box and a root tile table
    // that lies inside the buffer.
    const uint32_t tiles = size >= NanovdbAccessor::kRootTileCount + 4
                               ? *reinterpret_cast<const uint32_t *>(data + NanovdbAccessor::kRootTileCount)
                               : 0;
    return tiles > 0 && lo.x <= hi.x && lo.y <= hi.y && lo.z <= hi.z &&
           NanovdbAccessor::kRootTiles + uint64_t{tiles} * NanovdbAccessor::kRootTileSize <= size;
}

} // namespace orvane::fuzz

#pragma once
// Depth-of-field statistics of the learning cameras (the progressive
// thin-lens camera and the guided physical camera): a fixed grid of film
// cells into which camera paths record their first hits, the labelling of
// candidate cells into connected components, and the world-space box and
// sphere that bound each component.
//
// Boxes grow only by atomic minimum and maximum per axis, so many threads
// may grow one box at once and the result does not depend on their order.

#include <orvane/compute/Buffer.h>
#include <orvane/compute/Math.h>
#include <orvane/compute/ProceduralPrimitive.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvane {

// The running sums of one grid cell (a kernel record, 32 bytes; every
// member changes only by atomic adds between two clears):
// - accumulation: the cell's blur and value sums (what they are weighted
//   by is the camera's choice);
// - position: xyz the sum of the first hits' positions, w the sum of their
//   footprints (world-space width of one cell at the hit's depth).
struct alignas(16) DoFRecord {
    compute::float2 accumulation;
    compute::float2 padding;
    compute::float4 position;
};
static_assert(sizeof(DoFRecord) == 32 && offsetof(DoFRecord, position) == 16);
using DoFRecordP = DoFRecord;

// The kernel layer's box record: packed_min and packed_max, three floats each.
using AABB = compute::AABB;

namespace dof_statistics {

// Finite on purpose: the empty box's corners stay usable in arithmetic.
inline constexpr float kEmptyBox = 9999999.0f;

inline AABB EmptyBox() noexcept {
    AABB box;
    for (int a = 0; a < 3; ++a) {
        box.packed_min[a] = kEmptyBox;
        box.packed_max[a] = -kEmptyBox;
    }
    return box;
}

// Grows the box to hold the cube of half-width h about centre (atomically,
// axis by axis: the maximum first, then the minimum).
inline void GrowBox(AABB &box, const compute::float3 &centre, float h) noexcept {
    for (int a = 0; a < 3; ++a) {
        compute::AtomicRef<float>{box.packed_max[a]}.fetch_max(centre[a] + h);
        compute::AtomicRef<float>{box.packed_min[a]}.fetch_min(centre[a] - h);
    }
}

// The sphere through the box's corners: (centre, half the diagonal). A box
// no cell grew (min above max) gives radius 0.
inline compute::float4 BoundingSphere(const AABB &box) noexcept {
    const compute::float3 lo{box.packed_min[0], box.packed_min[1], box.packed_min[2]};
    const compute::float3 hi{box.packed_max[0], box.packed_max[1], box.packed_max[2]};
    const compute::float3 centre = (lo + hi) * 0.5f;
    const float radius = lo.x <= hi.x ? compute::length(hi - lo) * 0.5f : 0.0f;
    return compute::float4{centre.x, centre.y, centre.z, radius};
}

// Labels the candidate cells (label 0) of a row-major width x height grid in
// place with 1 .. N in the raster order of their seeds, by breadth-first
// floods over the 4-neighbourhood (left, right, up, down), and returns N.
// Cells of any other value are never changed. Unless squareFree, a flood
// takes a neighbour only while the component's cell box stays square within
// one cell; a refused cell keeps 0 and may join or seed a later component.
// A grid smaller than width x height labels nothing.
int ConnectedComponents(std::vector<int> &labels, uint32_t width, uint32_t height, bool squareFree);

} // namespace dof_statistics

} // namespace orvane

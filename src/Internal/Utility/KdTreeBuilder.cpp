/*
 * Orders a buffer of point indices into a kd-tree with two device kernels and checks a downloaded
 * tree on the host. CompileShaders stores the kernels that the GPU methods dispatch, so it has to
 * run first. KdTreeLevels supplies both the kernel bodies and the order of the passes, each of
 * which continues on the index buffer its predecessor left.
 */
#include "Internal/Utility/KdTreeBuilder.h"

#include <orvane/compute/Device.h>

#include <limits>
#include <vector>

namespace orvane {

using namespace compute;

using PointLevels = KdTreeLevels<KdTreePointIndexAccess>;

namespace {

// The downloaded tree, read only.
struct HostAccess {
    using Entry = uint32_t;
    const uint32_t *indices;
    const float *points;
    uint32_t dim;

    const uint32_t &At(uint32_t node) const noexcept { return indices[node]; }
    // Widened before multiplying, since a 32-bit product could wrap for large point sets. Point 3
    // in two dimensions has axis 1 at element 7.
    float Key(uint32_t point, uint32_t axis) const noexcept { return points[size_t{point} * dim + axis]; }
};

} // namespace

void KdTreeBuilder::CompileShaders(Device &device) {
    buildHeapsShader = device.compile<1>(
        [](int deeperLevel, int level, Indices indices, Points points, uint32_t count, uint32_t dimension) {
            PointLevels::BuildHeaps(KdTreePointIndexAccess{indices, points, dimension}, dispatch_x(), deeperLevel,
                                    level, count, dimension);
        });
    fixPivotsShader = device.compile<1>([](int level, Indices indices, Points points, uint32_t count, uint32_t dimension) {
        PointLevels::FixPivots(KdTreePointIndexAccess{indices, points, dimension}, dispatch_x(), level, count,
                               dimension);
    });
}

void KdTreeBuilder::GPUBuildHeaps(Stream &stream, int deeperLevel, int level, Buffer<uint32_t> &indices,
                                  Buffer<float> &points, uint32_t count, uint32_t dimension) const {
    // One thread for each possible node of the level, so 8 for level 3; BuildHeaps returns early
    // for threads without a node or partner.
    stream << buildHeapsShader(deeperLevel, level, indices.view(), points.view(), count, dimension)
                  .dispatch(1u << deeperLevel);
}

void KdTreeBuilder::GPUFixPivots(Stream &stream, int level, Buffer<uint32_t> &indices, Buffer<float> &points,
                                 uint32_t count, uint32_t dimension) const {
    stream << fixPivotsShader(level, indices.view(), points.view(), count, dimension).dispatch(1u << level);
}

void KdTreeBuilder::GPUBuildTreeInPlace(Stream &stream, Buffer<uint32_t> &indices, Buffer<float> &points,
                                        uint32_t count, uint32_t dimension) const {
    // Seven points have three levels, giving heaps (2,0), heaps (1,0), pivots 0, heaps (2,1),
    // pivots 1, pivots 2. A count of 0 enqueues nothing.
    PointLevels::ForEachPass(
        count, [&](int i, int L) { GPUBuildHeaps(stream, i, L, indices, points, count, dimension); },
        [&](int L) { GPUFixPivots(stream, L, indices, points, count, dimension); });
}

bool KdTreeBuilder::ValidateKDTree(const uint32_t *indices, const float *points, uint32_t count, int dimension) {
    // Tested first, so an empty tree is valid even with null pointers.
    if (count == 0u) return true;
    if (dimension < 1 || indices == nullptr || points == nullptr) return false;
    const uint32_t dim = static_cast<uint32_t>(dimension);
    // The bounds start at the finite limits, so an infinite key fails. Validate narrows and
    // restores these arrays as it descends.
    std::vector<float> lower(dim, std::numeric_limits<float>::lowest());
    std::vector<float> upper(dim, std::numeric_limits<float>::max());
    const HostAccess access{indices, points, dim};
    return KdTreeLevels<HostAccess>::Validate(access, 0u, 0u, count, dim, lower.data(), upper.data());
}

} // namespace orvane

/*
 * Builds the photon kd-tree in place by queuing one small kernel dispatch per pass of the shared
 * level-by-level algorithm, and checks a finished tree on the host. CompileShaders has to run
 * before a build, since the two kernels start out empty. GPUBuildTreeInPlace then lets ForEachPass
 * choose the heap and pivot passes, whose order on the stream is the order the algorithm relies
 * on.
 */
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/PhotonTreeBuilder.h"

#include "Internal/Utility/KdTreeBuilder.h"

#include <orvane/compute/Device.h>
#include <orvane/compute/Stream.h>

#include <algorithm>
#include <limits>

namespace orvane {

using namespace compute;

namespace {

using PhotonLevels = KdTreeLevels<PhotonTreeAccess>;

// Lets the host check read plain memory through the same interface as the kernels'
// PhotonTreeAccess, with the same keys.
struct HostPhotonAccess {
    using Entry = PhotonTreeNode;
    const PhotonTreeNode *nodes;
    const PhotonTreeNode &At(uint32_t node) const noexcept { return nodes[node]; }
    float Key(const PhotonTreeNode &e, uint32_t axis) const noexcept { return e.data[axis]; }
};

} // namespace

int PhotonKdTreeBuilder::numLevelsFor(int n) noexcept {
    return n <= 0 ? 0 : PhotonLevels::LevelCount(static_cast<uint32_t>(n));
}

void PhotonKdTreeBuilder::CompileShaders(Device &device) {
    buildHeapsShader = device.compile<1>([](int h, int L, Nodes nodes, uint32_t count) {
        PhotonLevels::BuildHeaps(PhotonTreeAccess{nodes}, dispatch_x(), h, L, count, kDimensions);
    });
    fixPivotsShader = device.compile<1>([](int L, Nodes nodes, uint32_t count) {
        PhotonLevels::FixPivots(PhotonTreeAccess{nodes}, dispatch_x(), L, count, kDimensions);
    });
}

void PhotonKdTreeBuilder::GPUBuildHeaps(Stream &stream, int h, int L, Buffer<PhotonTreeNode> &nodes,
                                        uint32_t count) const {
    // One thread per node of level h, which has 2^h of them: level 3 takes 8 threads.
    stream << buildHeapsShader(h, L, nodes.view(), count).dispatch(1u << h);
}

void PhotonKdTreeBuilder::GPUFixPivots(Stream &stream, int L, Buffer<PhotonTreeNode> &nodes, uint32_t count) const {
    stream << fixPivotsShader(L, nodes.view(), count).dispatch(1u << L);
}

void PhotonKdTreeBuilder::GPUBuildTreeInPlace(Stream &stream, Buffer<PhotonTreeNode> &nodes, uint32_t count) const {
    // The minimum is taken in size_t before narrowing. Every pass must get this same n, because
    // the tree's shape follows from it.
    const uint32_t n = static_cast<uint32_t>(std::min<size_t>(count, nodes.size()));
    PhotonLevels::ForEachPass(
        n, [&](int h, int L) { GPUBuildHeaps(stream, h, L, nodes, n); },
        [&](int L) { GPUFixPivots(stream, L, nodes, n); });
}

bool PhotonKdTreeBuilder::ValidateKDTree(const PhotonTreeNode *nodes, uint32_t count) {
    if (count == 0u) return true;
    if (nodes == nullptr) return false;
    // The root has no ancestors, so its bounds start as the whole finite float range.
    float lower[kDimensions], upper[kDimensions];
    std::fill(lower, lower + kDimensions, std::numeric_limits<float>::lowest());
    std::fill(upper, upper + kDimensions, std::numeric_limits<float>::max());
    return KdTreeLevels<HostPhotonAccess>::Validate(HostPhotonAccess{nodes}, 0u, 0u, count, kDimensions, lower,
                                                    upper);
}

} // namespace orvane

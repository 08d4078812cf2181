#pragma once
// The photon kd-tree: KdTreeBuilder's in-place level-by-level build (see
// Internal/Utility/KdTreeBuilder.h) over whole PhotonTreeNode records, split
// on x, y, z by level. The tree's shape follows from the count alone (left
// balanced, heap order: node i has the children 2i + 1 and 2i + 2), so the
// gather needs no pointers and no split planes. A build allocates nothing,
// never reads back to the host and leaves nodes at or above the count
// untouched.

#include "Integrator/Internal/Integrators/Separable/PhotonMapper/Photon.h"

#include <orvane/compute/Buffer.h>
#include <orvane/compute/Kernel.h>

#include <cstdint>

namespace orvane::compute {
class Device;
class Stream;
} // namespace orvane::compute

namespace orvane {

// Entries are whole nodes, keys their position components.
struct PhotonTreeAccess {
    using Entry = PhotonTreeNode;
    compute::BufferView<PhotonTreeNode> nodes;
    PhotonTreeNode &At(uint32_t node) const noexcept { return nodes[node]; }
    float Key(const PhotonTreeNode &e, uint32_t axis) const noexcept { return e.data[axis]; }
};

class PhotonKdTreeBuilder {
public:
    static constexpr uint32_t kDimensions = 3;

    // Both kernels empty until CompileShaders.
    PhotonKdTreeBuilder() = default;

    void CompileShaders(compute::Device &device);
    // Enqueues the whole build over the first `count` nodes; a count above
    // the buffer's size is cut to it (the photon counter may run one past
    // the store).
    void GPUBuildTreeInPlace(compute::Stream &stream, compute::Buffer<PhotonTreeNode> &nodes, uint32_t count) const;
    // Host check of a downloaded tree: every node lies within the bounds its
    // ancestors set on their split axes (inclusive; NaN fails).
    static bool ValidateKDTree(const PhotonTreeNode *nodes, uint32_t count);

    // ceil(log2(n + 1)).
    static int numLevelsFor(int n) noexcept;

protected:
    void GPUBuildHeaps(compute::Stream &stream, int h, int L, compute::Buffer<PhotonTreeNode> &nodes,
                       uint32_t count) const;
    void GPUFixPivots(compute::Stream &stream, int L, compute::Buffer<PhotonTreeNode> &nodes, uint32_t count) const;

private:
    using Nodes = compute::BufferView<PhotonTreeNode>;
    compute::Shader<1, int, int, Nodes, uint32_t> buildHeapsShader;
    compute::Shader<1, int, Nodes, uint32_t> fixPivotsShader;
};

} // namespace orvane

#pragma once
// A left-balanced kd-tree built in place, level by level, on the device.
// Entry k of an array, read as an implicit binary tree in heap order (node
// k has the children 2k + 1 and 2k + 2; nodes at or above the count do not
// exist), becomes a kd-tree whose nodes on level l split on axis l mod dim:
// every key of a node's left subtree on that axis is at most the node's,
// every key of its right subtree at least the node's.
//
// For level L, from the deepest level up to L + 1, each node of the left
// subtree of a level-L node is paired with its mirror image in the right
// subtree; the pair is swapped into order and both are sifted down (the left
// subtree as a max-heap, the right one as a min-heap), so after the pass of
// level L + 1 the left maximum is not above the right minimum. Fixing the
// pivot then exchanges the level-L node with the root of one subtree where
// needed. Later levels only permute entries inside deeper subtrees, so the
// property of level L survives. Only entries move; keys are only read.
//
// KdTreeLevels holds those kernels over an access policy, so any array of
// entries with keys per axis can be ordered:
//
//   struct Access {
//       using Entry = ...;                      // what moves (trivially copyable)
//       Entry &At(uint32_t node) const;         // the entry of a node (a const
//                                               // reference suffices to validate)
//       float Key(const Entry &e, uint32_t axis) const;
//   };
//
// KdTreeBuilder orders a buffer of point indices over a float coordinate
// buffer (point p's coordinate a at points[p x dim + a]); a builder over
// whole records (three axes) is another policy.

#include <orvane/compute/Buffer.h>
#include <orvane/compute/Kernel.h>
#include <orvane/compute/Stream.h>

#include <cmath>
#include <cstdint>
#include <utility>

namespace orvane {

namespace compute {
class Device;
}

template <typename Access>
struct KdTreeLevels {
    using Entry = typename Access::Entry;

    // Levels of a tree of n nodes, ceil(log2(n + 1)).
    static int LevelCount(uint32_t n) noexcept {
        return static_cast<int>(std::ceil(std::log2(static_cast<double>(n) + 1.0)));
    }

    // a and b are in heap order: for a min-heap (flag > 0) when b is not
    // below a, otherwise when a is not below b. Ties never move an entry.
    static bool DesiredOrder(float a, float b, int flag) noexcept { return flag > 0 ? !(b < a) : !(a < b); }

    static void TrickleDownHeap(const Access &access, uint32_t node, uint32_t bound, uint32_t axis, int flag) noexcept {
        const uint32_t start = node;
        const Entry saved = access.At(node);
        const float value = access.Key(saved, axis);
        for (;;) {
            const uint32_t child = 2u * node + 1u;
            if (child >= bound) break;
            uint32_t best = child;
            float bestKey = access.Key(access.At(child), axis);
            if (child + 1u < bound) {
                const float other = access.Key(access.At(child + 1u), axis);
                if (!DesiredOrder(bestKey, other, flag)) {
                    best = child + 1u;
                    bestKey = other;
                }
            }
            if (DesiredOrder(value, bestKey, flag)) break;
            access.At(node) = access.At(best);
            node = best;
        }
        if (node != start) access.At(node) = saved;
    }

    // One thread t0 of the heap-building pass (deeperLevel i, level L).
    static void BuildHeaps(const Access &access, uint32_t t0, int i, int L, uint32_t n, uint32_t dim) noexcept {
        const uint32_t width = 1u << i;
        // In the pass right below L only the left children of level-L nodes
        // have partners; doubling keeps the working threads together.
        const uint32_t t = i == L + 1 ? 2u * t0 : t0;
        if (t >= width) return;
        const uint32_t node = width - 1u + t;
        if (node >= n) return;
        const uint32_t partner = ((node + 1u) ^ (1u << (i - L - 1))) - 1u;
        if (partner >= n || partner < node) return;
        const uint32_t axis = static_cast<uint32_t>(L) % dim;
        for (;;) {
            if (access.Key(access.At(partner), axis) < access.Key(access.At(node), axis))
                std::swap(access.At(node), access.At(partner));
            TrickleDownHeap(access, node, n, axis, 0);
            TrickleDownHeap(access, partner, n, axis, 1);
            if (!(access.Key(access.At(partner), axis) < access.Key(access.At(node), axis))) break;
        }
    }

    // One thread t of the pivot-fixing pass of level L.
    static void FixPivots(const Access &access, uint32_t t, int L, uint32_t n, uint32_t dim) noexcept {
        if (t >= (1u << L)) return;
        const uint32_t node = (1u << L) - 1u + t;
        if (node >= n) return;
        const uint32_t left = 2u * node + 1u, right = left + 1u;
        const uint32_t axis = static_cast<uint32_t>(L) % dim;
        const Entry saved = access.At(node);
        const float v = access.Key(saved, axis);
        if (left < n && v < access.Key(access.At(left), axis)) {
            access.At(node) = access.At(left);
            access.At(left) = saved;
        } else if (right < n && access.Key(access.At(right), axis) < v) {
            access.At(node) = access.At(right);
            access.At(right) = saved;
        }
    }

    // The passes of a build in their order: for every level L from the root
    // down, the heap passes from the deepest level up to L + 1
    // (buildHeaps(i, L)), then the pivots of L (fixPivots(L)). Each pass
    // must see the previous one finished.
    template <typename BuildHeapsFn, typename FixPivotsFn>
    static void ForEachPass(uint32_t n, BuildHeapsFn &&buildHeaps, FixPivotsFn &&fixPivots) {
        const int levels = LevelCount(n);
        for (int L = 0; L < levels; ++L) {
            for (int i = levels - 1; i > L; --i) buildHeaps(i, L);
            fixPivots(L);
        }
    }

    // Host check of a finished tree: every node's key lies within the bounds
    // its ancestors set on its axis (inclusive, so keys equal to a pivot are
    // valid on either side; NaN fails). lower and upper hold dim components.
    static bool Validate(const Access &access, uint32_t node, uint32_t depth, uint32_t n, uint32_t dim, float *lower,
                         float *upper) {
        if (node >= n) return true;
        const uint32_t axis = depth % dim;
        const float v = access.Key(access.At(node), axis);
        if (!(v >= lower[axis] && v <= upper[axis])) return false;
        const float savedUpper = upper[axis];
        upper[axis] = v;
        const bool left = Validate(access, 2u * node + 1u, depth + 1u, n, dim, lower, upper);
        upper[axis] = savedUpper;
        const float savedLower = lower[axis];
        lower[axis] = v;
        const bool right = Validate(access, 2u * node + 2u, depth + 1u, n, dim, lower, upper);
        lower[axis] = savedLower;
        return left && right;
    }
};

// Entries are point indices; keys are read from a coordinate buffer.
struct KdTreePointIndexAccess {
    using Entry = uint32_t;
    compute::BufferView<uint32_t> indices;
    compute::BufferView<float> points;
    uint32_t dim;

    uint32_t &At(uint32_t node) const noexcept { return indices[node]; }
    float Key(uint32_t point, uint32_t axis) const noexcept { return points[point * dim + axis]; }
};

class DifferentiableGaussianSplattingLookupTable;

// Builds a kd-tree over points of any dimension by permuting a buffer of
// point indices in place; the points are never written.
class KdTreeBuilder {
public:
    KdTreeBuilder() = default;

    // Compiles both kernels; must run before any build.
    void CompileShaders(compute::Device &device);
    // Enqueues the whole build on `stream`. indices holds a permutation of
    // [0, count); points holds count x dimension coordinates. Nothing is
    // checked: sizes are the caller's (dimension at least 1).
    void GPUBuildTreeInPlace(compute::Stream &stream, compute::Buffer<uint32_t> &indices,
                             compute::Buffer<float> &points, uint32_t count, uint32_t dimension) const;

    // True when the downloaded tree holds the kd-tree property. The bounds
    // have `dimension` components, so any dimension is checked.
    static bool ValidateKDTree(const uint32_t *indices, const float *points, uint32_t count, int dimension);

protected:
    friend class DifferentiableGaussianSplattingLookupTable;

    void GPUBuildHeaps(compute::Stream &stream, int deeperLevel, int level, compute::Buffer<uint32_t> &indices,
                       compute::Buffer<float> &points, uint32_t count, uint32_t dimension) const;
    void GPUFixPivots(compute::Stream &stream, int level, compute::Buffer<uint32_t> &indices,
                      compute::Buffer<float> &points, uint32_t count, uint32_t dimension) const;

private:
    using Indices = compute::BufferView<uint32_t>;
    using Points = compute::BufferView<float>;

    compute::Shader<1, int, int, Indices, Points, uint32_t, uint32_t> buildHeapsShader;
    compute::Shader<1, int, Indices, Points, uint32_t, uint32_t> fixPivotsShader;
};

} // namespace orvane

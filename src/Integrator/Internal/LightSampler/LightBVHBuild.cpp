/*
 * Builds a light tree recursively by binning centroids, choosing the cheapest split, reordering
 * the light range in place and descending into both halves. A node's slot is reserved before its
 * children are built, which gives the pre-order layout, and is filled in after them. The node
 * vector and the light list are shared by the whole recursion, while each call touches only its
 * own light range and appends its own nodes. Bounds are merged with UnionBounds and priced with
 * EvaluateSplitCost.
 */
#include "Integrator/Internal/LightSampler/LightBVHBuild.h"

#include "Internal/Utility/KernelConversion.h"

#include <algorithm>
#include <array>

namespace orvane {

using namespace compute;

namespace {

constexpr int kBuckets = 12;

struct Bucket {
    CPULightBounds bounds;
    int count = 0;
};

int BucketOf(const CPULightBounds &b, int axis, float cmin, float scale) noexcept {
    const float c = (b.b.lower[axis] + b.b.upper[axis]) * 0.5f;
    // Truncation; the offset is non-negative (cmin is the smallest
    // centroid), and a NaN bound gives bucket 0.
    const int k = float_to_int((c - cmin) * scale);
    return std::clamp(k, 0, kBuckets - 1);
}

// Fold of the non-empty buckets [from, to): the first copied, the others
// merged in bucket order. count is 0 when all are empty.
Bucket Fold(const std::array<Bucket, kBuckets> &buckets, int from, int to) noexcept {
    Bucket r;
    for (int i = from; i < to; ++i) {
        if (buckets[i].count == 0) continue;
        r.bounds = r.count == 0 ? buckets[i].bounds : UnionBounds(r.bounds, buckets[i].bounds);
        r.count += buckets[i].count;
    }
    return r;
}

} // namespace

std::pair<int, CPULightBounds> BuildLightBVH(std::vector<LightBVHCompactNode> &nodes,
                                             std::vector<LightBVHBuildEntry> &lights, int start, int end,
                                             int depth) {
    // The node is remembered by index, since the recursion below appends to the vector and may
    // move its storage.
    const int k = static_cast<int>(nodes.size());
    nodes.emplace_back();
    if (end - start == 1) {
        LightBVHCompactNode &leaf = nodes[k];
        leaf.lightBounds = lights[start].second.ToKernel();
        leaf.childOrLightIndex = static_cast<uint>(lights[start].first);
        leaf.isLeaf = 1u;
        return {k, lights[start].second};
    }

    CPULightBounds bound = lights[start].second;
    float3 cmin = bound.Centroid(), cmax = cmin;
    for (int i = start + 1; i < end; ++i) bound = UnionBounds(bound, lights[i].second);
    for (int i = start + 1; i < end; ++i) {
        const float3 c = lights[i].second.Centroid();
        cmin = min(cmin, c);
        cmax = max(cmax, c);
    }
    const float3 ext = cmax - cmin;

    // A cost that is NaN or infinite never compares below this, so such splits are passed over and
    // the median split remains.
    float bestCost = 3.4028235e38f;
    int bestAxis = -1, bestBucket = -1;
    for (int d = 0; d < 3; ++d) {
        // Centroids that coincide on this axis cannot be separated along it, and the scale would
        // divide by zero.
        if (ext[d] < 1e-10f) continue;
        std::array<Bucket, kBuckets> buckets{};
        const float scale = static_cast<float>(kBuckets) / ext[d];
        for (int i = start; i < end; ++i) {
            Bucket &bk = buckets[BucketOf(lights[i].second, d, cmin[d], scale)];
            bk.bounds = bk.count == 0 ? lights[i].second : UnionBounds(bk.bounds, lights[i].second);
            ++bk.count;
        }
        // Plane p puts buckets 0 to p - 1 in front and the rest behind, so bestBucket holds the
        // last front bucket. The strict comparison keeps the first of equally cheap splits, x
        // before y before z.
        for (int p = 1; p < kBuckets; ++p) {
            const Bucket left = Fold(buckets, 0, p), right = Fold(buckets, p, kBuckets);
            if (left.count == 0 || right.count == 0) continue;
            const float cost =
                EvaluateSplitCost(right.bounds, bound.b, d) + EvaluateSplitCost(left.bounds, bound.b, d);
            if (cost < bestCost) {
                bestCost = cost;
                bestAxis = d;
                bestBucket = p - 1;
            }
        }
    }

    int mid;
    if (bestAxis >= 0) {
        const float scale = static_cast<float>(kBuckets) / ext[bestAxis];
        const auto front = [&](const LightBVHBuildEntry &e) {
            // Must bin exactly as the cost loop did, or the two halves would not be the clusters
            // that were priced.
            return BucketOf(e.second, bestAxis, cmin[bestAxis], scale) <= bestBucket;
        };
        // Two scans that meet: from the front for a light of the back part,
        // from the back for one of the front part; swap and go on.
        int lo = start, hi = end;
        for (;;) {
            while (lo < hi && front(lights[lo])) ++lo;
            while (lo < hi && !front(lights[hi - 1])) --hi;
            if (lo >= hi) break;
            std::swap(lights[lo], lights[hi - 1]);
            ++lo;
            --hi;
        }
        mid = lo;
        // An empty half would recurse on the same range without end, so both must hold at least
        // one light.
        if (mid == start || mid == end) mid = (start + end) / 2;
    } else {
        const int axis = ext.x >= ext.y && ext.x >= ext.z ? 0 : (ext.y < ext.z ? 2 : 1);
        mid = (start + end) / 2;
        // Only the side of the median matters, not the order within it, so a full sort is not
        // needed. With two or more lights mid lies strictly inside the range.
        std::nth_element(lights.begin() + start, lights.begin() + mid, lights.begin() + end, CentroidLess{axis});
    }

    // The returned index is dropped because this child is always k + 1.
    BuildLightBVH(nodes, lights, start, mid, depth + 1);
    const std::pair<int, CPULightBounds> second = BuildLightBVH(nodes, lights, mid, end, depth + 1);
    // The reference is taken only now, when no further append can invalidate it.
    LightBVHCompactNode &node = nodes[k];
    node.lightBounds = bound.ToKernel();
    // A first subtree of m lights fills 2m - 1 nodes, so this index is k + 2m: a root at 0 whose
    // first child is a single leaf has its second child at 2.
    node.childOrLightIndex = static_cast<uint>(second.first);
    node.isLeaf = 0u;
    return {k, bound};
}

} // namespace orvane

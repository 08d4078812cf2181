/*
 * Derives starting guiding mixtures from the geometry of caustic casters and from where photons
 * land. Construction clusters each caster instance's vertices into spheres, orders them as an
 * implicit kd-tree and uploads that list. Initialize then matches photons to spheres on the
 * device, ranks the matches per light on the host and writes one mixture per light index. The host
 * list and its uploaded copy share indices, so the list must not be reordered after the upload.
 */
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/PrefittingGuidingInitializer.h"

#include "Integrator/Internal/Integrators/Separable/PhotonMapper/CausticPhotonPath.h"
#include "Integrator/Internal/Kernels/Hit/InstanceTransform.h"
#include "Internal/Records/DeviceResource.h"
#include "Internal/Utility/Distributions/Gaussian3D.h"

#include <orvane/compute/Device.h>
#include <orvane/compute/Stream.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace orvane {

using namespace compute;

namespace {

// The stride from one light's mixture to the next in the parameter buffer. Initialize fills the
// first 5 x kComponents floats of each.
constexpr uint32_t kBlockFloats = G3DMixture<PrefittingGuidingInitializer::kComponents>::kParameterCount;
// A squared distance: a vertex with no centre within 100000 units falls to cluster 0.
constexpr float kFarAway = 1e10f;
// Where the match descent starts: about 316 guiding units.
constexpr float kMatchStart = 100000.0f;
constexpr float kMinWidth = 0.01f;
constexpr float kWidthMargin = 0.001f;
constexpr float kWidthPerRadius = 1.5f;

// One fit's kernel arguments.
struct FitArgs {
    uint32_t instance = 0;
    uint32_t clusters = 0;
    uint32_t vertices = 0;
    BufferView<float3> positions;
    // xyz is the cluster's centre; w stays 0 until the radius kernel raises it to the largest
    // member distance.
    BufferView<float4> centres;
    BufferView<uint32_t> assignment;
    BufferView<uint32_t> counts;
    // Per block of kBlock vertices and cluster (block-major): the sum of
    // the block's members (xyz) and their count.
    BufferView<float4> blockSums;
    BufferView<uint32_t> blockCounts;
    uint32_t blocks = 0;
};

} // namespace

// Sorts by falling count. The comparison is strict, so equal counts rank as equivalent and the
// stable sort can keep their order.
bool frequencyComparator(const std::pair<uint32_t, uint32_t> &a, const std::pair<uint32_t, uint32_t> &b) noexcept {
    return a.second > b.second;
}

// Ranks the y values paired with x == value by how often they occur and returns at most n of them.
// With matches (0,5), (0,2), (0,5), (1,7), value 0 and n = 2, the counts are 5: 2 and 2: 1, which
// gives {5, 2}. A value without matches gives an empty list.
std::vector<uint32_t> findTopNCandidates(const std::vector<uint2> &matches, uint32_t value, size_t n) {
    // An ordered map and a stable sort: equal counts keep the lower index
    // first, the same order in every run.
    std::map<uint32_t, uint32_t> counts;
    for (const uint2 &m : matches)
        if (m.x == value) counts[m.y] += 1u;
    std::vector<std::pair<uint32_t, uint32_t>> ranked(counts.begin(), counts.end());
    std::stable_sort(ranked.begin(), ranked.end(), frequencyComparator);
    std::vector<uint32_t> out;
    for (size_t i = 0; i < std::min(n, ranked.size()); ++i) out.push_back(ranked[i].first);
    return out;
}

// Rearranges the list so that the middle element of every range splits it on x, y or z by depth.
// MatchSceneGaussian recomputes the same middles and axes from the indices alone, so the two must
// change together.
void OrderSceneGaussiansKd(std::vector<float4> &list) {
    // (first, end, depth) ranges still to order; the upper half of every
    // split continues the loop, the lower half waits here.
    std::vector<std::tuple<size_t, size_t, uint32_t>> pending{{0u, list.size(), 0u}};
    while (!pending.empty()) {
        auto [first, end, depth] = pending.back();
        pending.pop_back();
        while (first < end) {
            // The lower middle, equal to (lo + hi) / 2 of the descent with hi = end - 1: a range
            // of 4 from 0 splits at 1.
            const size_t mid = first + (end - first - 1u) / 2u;
            const uint32_t axis = depth % 3u;
            std::nth_element(list.begin() + static_cast<ptrdiff_t>(first), list.begin() + static_cast<ptrdiff_t>(mid),
                             list.begin() + static_cast<ptrdiff_t>(end),
                             [axis](const float4 &a, const float4 &b) { return a[axis] < b[axis]; });
            // Either half may be empty; such a range ends the inner loop at once.
            pending.emplace_back(first, mid, depth + 1u);
            first = mid + 1u;
            depth += 1u;
        }
    }
}

// Follows one path down the implicit tree and keeps the nearest element met on it. It never
// backtracks, so the result may not be the nearest of the whole list. With x values 1, 4, 9 (y and
// z 0) and p = (5, 0, 0), it meets 4 at squared distance 1, then 9 at 16, and returns index 1. If
// nothing on the path beats the starting distance, or count is 0, the result is 0.
uint32_t MatchSceneGaussian(const float4 *list, uint32_t count, const float3 &p) noexcept {
    // Signed, because hi drops to -1 when the descent leaves the list at its lower end.
    int32_t lo = 0, hi = static_cast<int32_t>(count) - 1;
    uint32_t depth = 0, bestIndex = 0;
    float best = kMatchStart;
    while (lo <= hi) {
        const int32_t mid = (lo + hi) / 2;
        const float3 q = list[mid].xyz();
        const uint32_t axis = depth % 3u;
        const float3 d = q - p;
        const float e = dot(d, d);
        if (e < best) {
            best = e;
            bestIndex = static_cast<uint32_t>(mid);
        }
        // A point level with the split goes to the lower half.
        if (p[axis] - q[axis] > 0.0f) lo = mid + 1;
        else hi = mid - 1;
        depth += 1u;
    }
    return bestIndex;
}

PrefittingGuidingInitializer::PrefittingGuidingInitializer(const DeviceResource *resource, Device &device,
                                                           uint32_t capacity, const PhotonStore &photons,
                                                           float maxSigma, float guidingScale, float3 guidingOffset)
    : GuidingInitializer{maxSigma, guidingScale, guidingOffset}, resource{resource}, photons{photons},
      capacity{std::max(capacity, 1u)} {
    // The fits must be complete before the list is ordered, and the list ordered before it is
    // uploaded. Without any fitted cluster no buffers or match kernel are made.
    Stream stream = device.create_stream();
    FitCasters(device, stream);
    OrderSceneGaussiansKd(sceneGaussians);
    if (!sceneGaussians.empty()) {
        sceneGaussianBuffer = device.create_buffer<float4>(sceneGaussians.size());
        photonMatches = device.create_buffer<uint2>(this->capacity);
        stream << sceneGaussianBuffer.copy_from(sceneGaussians.data()) << synchronize();
        // The kernel captures this, so the object must stay alive at the same address while the
        // kernel can run.
        matchShader = std::make_unique<Shader<1, uint32_t>>(device.compile<1>([this](uint32_t n) {
            const uint32_t i = dispatch_x();
            if (i >= n) return;
            const float3 p = TransformWorldToGuiding(this->photons.Pos(i));
            const uint32_t g = static_cast<uint32_t>(sceneGaussianBuffer.size());
            // Light index first, sphere index second, the order in which findTopNCandidates reads
            // the pair.
            photonMatches.write(i, uint2{this->photons.LightIdx(i), MatchSceneGaussian(sceneGaussianBuffer.data(), g, p)});
        }));
    }
}

PrefittingGuidingInitializer::~PrefittingGuidingInitializer() = default;

// Fits every instance of a caster separately, because each has its own transform and so its own
// place in the world.
void PrefittingGuidingInitializer::FitCasters(Device &device, Stream &stream) {
    if (resource == nullptr) return;
    for (const auto &[name, entity] : resource->geometry.meshData.meshEntityRecords) {
        if ((entity.meshFlags & kCausticCasterFlag) == 0u) continue;
        const auto positions = resource->geometry.meshPositions.find(name);
        const auto instances = resource->geometry.meshInstanceIds.find(name);
        // A caster without vertices or instances has nothing to fit.
        if (positions == resource->geometry.meshPositions.end() || !positions->second ||
            instances == resource->geometry.meshInstanceIds.end())
            continue;
        const uint32_t n = static_cast<uint32_t>(positions->second->size());
        // The record holds the first instance id in x and the number of instances in y: (4, 2)
        // fits instances 4 and 5.
        for (uint32_t j = 0; j < instances->second.y; ++j)
            CalculateSceneGaussians(device, stream, instances->second.x + j, kClustersPerInstance, n,
                                    positions->second->view());
    }
}

// Turns a cluster radius into the unbounded parameter whose sigmoid times maxSigma gives the width
// back. With maxSigma 4 and radius 2 the width is 3, f is 0.75 and the code is ln 3, about 1.10.
// The logarithm needs f strictly between 0 and 1, hence the limits at both ends; maxSigma must
// exceed kWidthMargin.
float PrefittingGuidingInitializer::WidthCode(float radius) const noexcept {
    float width = kWidthPerRadius * radius;
    // Written as a negation so that a NaN radius also ends at the minimum width.
    if (!(width >= kMinWidth)) width = kMinWidth;
    width = std::min(maxSigma - kWidthMargin, width);
    const float f = width / maxSigma;
    return std::log(f / (1.0f - f));
}

// Runs k-means over one instance's scaled world-space vertices for a fixed number of rounds, then
// measures each cluster's radius and appends the clusters that have members to sceneGaussians. It
// returns only when the stream has finished, since the kernels use buffers local to this call.
void PrefittingGuidingInitializer::CalculateSceneGaussians(Device &device, Stream &stream, uint32_t instanceId,
                                                           uint32_t clusterCount, uint32_t vertexCount,
                                                           const BufferView<float3> &positions) {
    // The accumulation kernel keeps its sums in arrays of kMaxClusters, so a larger k would
    // overrun them.
    const uint32_t k = std::min(clusterCount, kMaxClusters);
    const uint32_t n = std::min(vertexCount, static_cast<uint32_t>(positions.size()));
    if (k == 0u || n == 0u) return;
    Buffer<float4> centres = device.create_buffer<float4>(k);
    Buffer<uint32_t> assignment = device.create_buffer<uint32_t>(n);
    Buffer<uint32_t> counts = device.create_buffer<uint32_t>(k);
    // Rounded up, so that a partly filled last block is summed too.
    const uint32_t blocks = (n + kBlock - 1u) / kBlock;
    Buffer<float4> blockSums = device.create_buffer<float4>(size_t{blocks} * k);
    Buffer<uint32_t> blockCounts = device.create_buffer<uint32_t>(size_t{blocks} * k);
    const FitArgs args{instanceId,      k, n, positions, centres.view(), assignment.view(), counts.view(),
                       blockSums.view(), blockCounts.view(), blocks};
    const DeviceResource *scene = resource;
    const float scale = guidingScale;
    const auto position = [scene, scale](const FitArgs &a, uint32_t v) {
        const float4x4 m = AccelInstanceTransform(scene, a.instance);
        return transform_point(m, a.positions.read(v)) * scale;
    };
    // The five steps, one thread per cluster, vertex or block of kBlock
    // vertices: accumulation sums a block's members per cluster, and the
    // update adds the blocks' sums in block order, so that the centres are
    // the same however the threads ran (the radius's maximum is too).
    auto seed = device.compile<1>([position](FitArgs a) {
        const uint32_t c = dispatch_x();
        if (c >= a.clusters) return;
        // Seeds are evenly spaced vertices: 10 vertices and 3 clusters give stride 3 and vertices
        // 0, 3 and 6. With fewer vertices than clusters the stride is 0 and every centre starts at
        // vertex 0.
        const uint32_t stride = a.vertices / a.clusters;
        a.centres.write(c, float4{position(a, c * stride), 0.0f});
    });
    auto assign = device.compile<1>([position](FitArgs a) {
        const uint32_t v = dispatch_x();
        if (v >= a.vertices) return;
        const float3 p = position(a, v);
        float best = kFarAway;
        uint32_t bestIndex = 0;
        for (uint32_t j = 0; j < a.clusters; ++j) {
            const float3 d = a.centres.read(j).xyz() - p;
            const float e = dot(d, d);
            if (e < best) { // a tie keeps the lower index
                best = e;
                bestIndex = j;
            }
        }
        a.assignment.write(v, bestIndex);
    });
    auto accumulate = device.compile<1>([position](FitArgs a) {
        const uint32_t b = dispatch_x();
        if (b >= a.blocks) return;
        const uint32_t first = b * kBlock;
        float3 sums[kMaxClusters] = {};
        uint32_t members[kMaxClusters] = {};
        // The last block stops at the vertex count.
        for (uint32_t v = first; v < std::min(a.vertices, first + kBlock); ++v) {
            const uint32_t c = a.assignment.read(v);
            sums[c] = sums[c] + position(a, v);
            members[c] += 1u;
        }
        for (uint32_t c = 0; c < a.clusters; ++c) {
            a.blockSums.write(size_t{b} * a.clusters + c, float4{sums[c], 0.0f});
            a.blockCounts.write(size_t{b} * a.clusters + c, members[c]);
        }
    });
    auto update = device.compile<1>([](FitArgs a) {
        const uint32_t c = dispatch_x();
        if (c >= a.clusters) return;
        float3 sum{0.0f};
        uint32_t members = 0;
        for (uint32_t b = 0; b < a.blocks; ++b) {
            const size_t i = size_t{b} * a.clusters + c;
            if (a.blockCounts.read(i) == 0u) continue;
            sum = sum + a.blockSums.read(i).xyz();
            members += a.blockCounts.read(i);
        }
        a.counts.write(c, members);
        const float m = static_cast<float>(members);
        // Dividing the sum also leaves w at 0, from which the radius maximum starts. A cluster
        // without members moves to the origin instead of dividing by zero, and may still win
        // vertices in a later round.
        a.centres.write(c, m > 0.0f ? float4{sum, 0.0f} / m : float4{0.0f});
    });
    auto radius = device.compile<1>([position](FitArgs a) {
        const uint32_t v = dispatch_x();
        if (v >= a.vertices) return;
        const uint32_t c = a.assignment.read(v);
        // The centre's x, y and z alone: other threads raise its w meanwhile.
        const float4 &centre = a.centres[c];
        const float d = length(float3{centre.x, centre.y, centre.z} - position(a, v));
        // Vertices of one cluster run on different threads, so the maximum has to be atomic.
        AtomicRef<float>{a.centres[c].w}.fetch_max(d);
    });

    stream << seed(args).dispatch(k);
    // Each step reads what the one before it wrote: assignments from centres, block sums from
    // assignments, new centres from block sums.
    for (uint32_t it = 0; it < kIterations; ++it)
        stream << assign(args).dispatch(n) << accumulate(args).dispatch(blocks) << update(args).dispatch(k);
    std::vector<float4> host(k, float4{0.0f});
    std::vector<uint32_t> members(k, 0u);
    // Radii are taken only now, against the final centres, since every update would reset them.
    // The wait is needed before the host vectors are read.
    stream << radius(args).dispatch(n) << centres.copy_to(host.data()) << counts.copy_to(members.data())
           << synchronize();
    // A cluster that kept no vertex would sit at the guiding origin with
    // radius 0, far from any caster: it is left out.
    for (uint32_t c = 0; c < k; ++c)
        if (members[c] > 0u) sceneGaussians.push_back(host[c]);
}

// Overwrites the whole parameter buffer with one mixture per light index, built from the spheres
// that light's photons matched most often. Returns false and leaves the buffer untouched when the
// initializer is not usable. With no photons, every mixture consists of fill-in spheres.
bool PrefittingGuidingInitializer::Initialize(Stream &stream, uint32_t photonCount, Buffer<float> &mixtureParameters) {
    if (!Usable()) return false;
    // The match buffer holds capacity entries and the kernel reads the store at the same index, so
    // n must respect both.
    const uint32_t n = std::min({photonCount, capacity, photons.Capacity()});
    std::vector<uint2> matches(n, uint2{0u});
    if (n > 0u)
        stream << (*matchShader)(n).dispatch(n) << photonMatches.view().subview(0, n).copy_to(matches.data())
               << synchronize();
    // The list as it was uploaded (later fits append past it).
    const uint32_t g = static_cast<uint32_t>(sceneGaussianBuffer.size());
    // Floats behind the last whole mixture are uploaded as zeros.
    std::vector<float> blocks(mixtureParameters.size(), 0.0f);
    const size_t mixtures = mixtureParameters.size() / kBlockFloats;
    for (size_t m = 0; m < mixtures; ++m) {
        // The mixture's index is the light index to look for. Each call scans all n matches, so
        // the host work grows with mixtures times photons.
        const std::vector<uint32_t> candidates = findTopNCandidates(matches, static_cast<uint32_t>(m), kComponents);
        float *b = blocks.data() + m * kBlockFloats;
        for (uint32_t j = 0; j < kComponents; ++j) {
            // Missing candidates are filled from the list in turn, with a different start per
            // mixture. With 4 components, 10 spheres and one candidate, mixture 2 takes indices 9,
            // 0 and 1 for the rest. A fill-in may repeat a candidate.
            const uint32_t idx =
                j < candidates.size() ? candidates[j] : static_cast<uint32_t>((kComponents * m + j) % g);
            const float4 s = sceneGaussians[idx];
            b[4 * j] = s.x;
            b[4 * j + 1] = s.y;
            b[4 * j + 2] = s.z;
            b[4 * j + 3] = WidthCode(s.w);
            // Weights follow all the four-float component records and are equal, summing to 1.
            // Match counts decide which spheres are chosen, not how much they weigh.
            b[4 * kComponents + j] = 1.0f / static_cast<float>(kComponents);
        }
    }
    // The wait keeps the local array alive until the copy has read it.
    if (!blocks.empty()) stream << mixtureParameters.copy_from(blocks.data()) << synchronize();
    return true;
}

} // namespace orvane

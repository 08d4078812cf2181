/*
 * Clusters the first hits of a pass's photons and writes the same centres into every light's
 * mixture block. The constructor compiles the kernels; Initialize runs one seeding step, then
 * repeats assign, accumulate and update, and fills the parameter blocks on the host. The kernels
 * communicate through shared buffers: clusterSums carries the centres from one step to the next,
 * photonClusters each photon's choice, and the block buffers the partial sums. Each step reads
 * what the one before it wrote, so their order in the stream is fixed.
 */
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/KMeansGuidingInitializer.h"

#include "Internal/Utility/Distributions/Gaussian3D.h"

#include <orvane/compute/Device.h>
#include <orvane/compute/Stream.h>

#include <algorithm>
#include <vector>

namespace orvane {

using namespace compute;

namespace {
constexpr uint32_t kBlockFloats = G3DMixture<KMeansGuidingInitializer::kClusters>::kParameterCount;
// Squared distance the nearest-centre search starts from. A photon farther than 1e5 guiding units
// from every centre beats it nowhere and stays in cluster 0.
constexpr float kFarAway = 1e10f;
} // namespace

// The initializers see the parameter capacity, not the clamped member, so the clamp to 1 is
// repeated in each size. Block counts round up: a capacity of 1000 gives 8 blocks of 128.
KMeansGuidingInitializer::KMeansGuidingInitializer(Device &device, uint32_t capacity, const PhotonStore &photons,
                                                   float maxSigma, float guidingScale, float3 guidingOffset,
                                                   const Buffer<uint32_t> *photonOrder)
    : GuidingInitializer{maxSigma, guidingScale, guidingOffset}, photons{photons}, capacity{std::max(capacity, 1u)},
      clusterSums{device.create_buffer<float>(3 * kClusters)},
      clusterCounts{device.create_buffer<uint32_t>(kClusters)},
      photonClusters{device.create_buffer<uint32_t>(std::max(capacity, 1u))},
      blockSums{device.create_buffer<float>(size_t{3} * kClusters * ((std::max(capacity, 1u) + kBlock - 1u) / kBlock))},
      blockCounts{device.create_buffer<uint32_t>(size_t{kClusters} * ((std::max(capacity, 1u) + kBlock - 1u) / kBlock))},
      order{photonOrder} {
    // The i-th photon's first hit in guiding space.
    const auto initial = [this](uint32_t i) {
        // Photons past the end of the order, or all of them without one, are taken by their store
        // index.
        const uint32_t slot = order != nullptr && i < order->size() ? order->read(i) : i;
        return TransformWorldToGuiding(this->photons.InitialPos(slot));
    };
    // Despite the buffer's name, clusterSums holds finished centres whenever this reads it: the
    // seeds at first, later the means written by the update kernel.
    const auto centre = [this](uint32_t k) {
        return float3{clusterSums.read(3 * k), clusterSums.read(3 * k + 1), clusterSums.read(3 * k + 2)};
    };
    // With n = 1000 the stride is 31, so the seeds are photons 0, 31, 62 up to 961, all below n.
    seedShader = std::make_unique<Shader<1, uint32_t>>(device.compile<1>([this, initial](uint32_t n) {
        const uint32_t k = dispatch_x();
        const uint32_t stride = n / kClusters;
        const float3 p = initial(k * stride);
        clusterSums.write(3 * k, p.x);
        clusterSums.write(3 * k + 1, p.y);
        clusterSums.write(3 * k + 2, p.z);
    }));
    // Below 32 photons all seeds coincide, and ties put every photon in cluster 0. The first
    // update then leaves their mean there and moves the other 31 centres to the origin, where
    // cluster 1 wins the later ties among them.
    assignShader = std::make_unique<Shader<1, uint32_t>>(device.compile<1>([this, centre, initial](uint32_t n) {
        const uint32_t i = dispatch_x();
        if (i >= n) return;
        const float3 p = initial(i);
        float best = kFarAway;
        uint32_t bestIndex = 0;
        for (uint32_t j = 0; j < kClusters; ++j) {
            const float3 d = centre(j) - p;
            const float e = dot(d, d);
            if (e < best) { // a tie keeps the lower index
                best = e;
                bestIndex = j;
            }
        }
        photonClusters.write(i, bestIndex);
    }));
    clearShader = std::make_unique<Shader<1>>(device.compile<1>([this]() {
        const uint32_t k = dispatch_x();
        for (uint32_t c = 0; c < 3; ++c) clusterSums.write(3 * k + c, 0.0f);
        clusterCounts.write(k, 0u);
    }));
    // One thread per block of kBlock photons sums its share in order into
    // the block's partial sums.
    accumulateShader = std::make_unique<Shader<1, uint32_t>>(device.compile<1>([this, initial](uint32_t n) {
        const uint32_t block = dispatch_x();
        const uint32_t first = block * kBlock;
        // Local sums let a thread write only its own block's range, without atomics. The last
        // block may be short: with n = 300, block 2 covers photons 256 to 299.
        float sums[3 * kClusters] = {};
        uint32_t counts[kClusters] = {};
        for (uint32_t i = first; i < std::min(n, first + kBlock); ++i) {
            const float3 p = initial(i);
            const uint32_t c = photonClusters.read(i);
            sums[3 * c] += p.x;
            sums[3 * c + 1] += p.y;
            sums[3 * c + 2] += p.z;
            counts[c] += 1u;
        }
        for (uint32_t j = 0; j < 3 * kClusters; ++j) blockSums.write(size_t{block} * 3 * kClusters + j, sums[j]);
        for (uint32_t c = 0; c < kClusters; ++c) blockCounts.write(size_t{block} * kClusters + c, counts[c]);
    }));
    // One thread per cluster adds the blocks' sums in block order.
    updateShader = std::make_unique<Shader<1, uint32_t>>(device.compile<1>(
        [this](uint32_t blocks) {
            // Float addition rounds differently in a different order, so one thread walks the
            // blocks in sequence instead of letting them add concurrently.
            const uint32_t k = dispatch_x();
            float sum[3] = {};
            uint32_t members = 0;
            for (uint32_t b = 0; b < blocks; ++b) {
                for (uint32_t c = 0; c < 3; ++c) sum[c] += blockSums.read(size_t{b} * 3 * kClusters + 3 * k + c);
                members += blockCounts.read(size_t{b} * kClusters + k);
            }
            clusterCounts.write(k, members);
            const float m = static_cast<float>(members);
            // An empty cluster keeps the cleared origin.
            for (uint32_t c = 0; c < 3; ++c) clusterSums.write(3 * k + c, m > 0.0f ? sum[c] / m : 0.0f);
        },
        ShaderOption{}, uint3{1u, 1u, 1u}));
}

KMeansGuidingInitializer::~KMeansGuidingInitializer() = default;

bool KMeansGuidingInitializer::Initialize(Stream &stream, uint32_t photonCount, Buffer<float> &mixtureParameters) {
    // Bounds the count by the per-photon and per-block buffers, sized from capacity, and by the
    // photons the store can hold.
    const uint32_t n = std::min({photonCount, capacity, photons.Capacity()});
    if (n > 0u) {
        stream << (*seedShader)(n).dispatch(kClusters);
        const uint32_t blocks = (n + kBlock - 1u) / kBlock;
        for (uint32_t it = 0; it < kIterations; ++it)
            stream << (*assignShader)(n).dispatch(n) << (*accumulateShader)(n).dispatch(blocks)
                   << (*updateShader)(blocks).dispatch(kClusters);
    } else {
        // No photon: every centre at the origin.
        stream << (*clearShader)().dispatch(kClusters);
    }
    std::vector<float> sums(3 * kClusters, 0.0f);
    // The centres are read on the host right below, so the stream has to finish first.
    stream << clusterSums.copy_to(sums.data()) << synchronize();
    for (uint32_t k = 0; k < kClusters; ++k) centresHost[k] = float3{sums[3 * k], sums[3 * k + 1], sums[3 * k + 2]};

    // Covers the whole buffer and starts at zero, so floats no block reaches are uploaded as 0.
    std::vector<float> blocks(mixtureParameters.size(), 0.0f);
    const size_t mixtures = mixtureParameters.size() / kBlockFloats;
    for (size_t o = 0; o < mixtures; ++o) {
        float *b = blocks.data() + o * kBlockFloats;
        // A block starts with four floats per cluster, mean and raw width, at 0 to 127; the 32
        // weights follow at 128 to 159.
        for (uint32_t j = 0; j < kClusters; ++j) {
            b[4 * j] = centresHost[j].x;
            b[4 * j + 1] = centresHost[j].y;
            b[4 * j + 2] = centresHost[j].z;
            b[4 * j + 3] = 0.0f;
            b[4 * kClusters + j] = 1.0f / static_cast<float>(kClusters);
        }
    }
    // The wait keeps the local vector alive until the upload has read it.
    if (!blocks.empty()) stream << mixtureParameters.copy_from(blocks.data()) << synchronize();
    // Also true when there were no photons; all means then lie at the origin.
    return true;
}

} // namespace orvane

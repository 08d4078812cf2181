/*
 * Reduces a set of splats to a fixed-size table of Gaussian lobes and uploads it for a light.
 * Splats are weighted by radiance, sorted along a Morton curve so that neighbours in the list tend
 * to be neighbours in space, and cut into runs of about equal weight. Each run is fitted with one
 * lobe by matching its mean and covariance, whose eigenvectors and eigenvalues give the axes and
 * scales. The table then goes into a buffer stored under the light's key and, where the slot fits,
 * into the bindless array.
 */
#include "Scene/GaussianSplatLightMixture.h"

#include "Internal/Records/DeviceResource.h"
#include "Scene/GaussianSplatting.h"
#include "Scene/Light.h"

#include <orvane/compute/BindlessArray.h>
#include <orvane/compute/Buffer.h>
#include <orvane/compute/Device.h>
#include <orvane/compute/Stream.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace orvane {

using namespace compute;

namespace {

constexpr float kMinimumScale = 0.2f;
constexpr uint32_t kLobeFloats = 12;

// Spreads the low 21 bits of x to every third bit.
uint64_t SpreadBits(uint64_t x) {
    // Higher bits are dropped so that three spread values interleave within 63 bits. Each step
    // below splits the bit groups further: 0b11 stays together until the last shift and ends as
    // 0b1001.
    x &= 0x1FFFFFull;
    x = (x | x << 32) & 0x1F00000000FFFFull;
    x = (x | x << 16) & 0x1F0000FF0000FFull;
    x = (x | x << 8) & 0x100F00F00F00F00Full;
    x = (x | x << 4) & 0x10C30C30C30C30C3ull;
    x = (x | x << 2) & 0x1249249249249249ull;
    return x;
}

// Each axis is quantized to 21 bits, with x in bit 0, y in bit 1 and z in bit 2 of every triple.
// Quantized coordinates (1, 1, 0) give key 0b011. The extent must be non-zero on each axis.
uint64_t MortonKey(const float3 &p, const float3 &lower, const float3 &extent) {
    uint64_t key = 0;
    for (int a = 0; a < 3; ++a) {
        const float t = std::clamp((p[a] - lower[a]) / extent[a], 0.0f, 1.0f);
        const uint64_t q = std::min<uint64_t>(static_cast<uint64_t>(t * 2097151.0f + 0.5f), 2097151u);
        key |= SpreadBits(q) << a;
    }
    return key;
}

// The comparison is written this way round because it is false for NaN, which the square root of
// an eigenvalue rounded below zero produces.
float MaxOrMinimum(float x) { return x >= kMinimumScale ? x : kMinimumScale; } // NaN -> the minimum

} // namespace

void Swap(float3 &a, float3 &b) noexcept { std::swap(a, b); }

// Computes R S S R^T, where the scales are standard deviations, not variances: no rotation and s =
// (1, 2, 3) give the diagonal 1, 4, 9. The quaternion has its real part in w and must be of unit
// length, since it is not normalized here.
float3x3 ComputeCovariance(const float4 &q, const float3 &s) {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    const float R[3][3] = {{1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y - w * z), 2.0f * (x * z + w * y)},
                           {2.0f * (x * y + w * z), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z - w * x)},
                           {2.0f * (x * z - w * y), 2.0f * (y * z + w * x), 1.0f - 2.0f * (x * x + y * y)}};
    float M[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) M[i][j] = R[i][j] * s[j];
    float3x3 result;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) result[j][i] = M[i][0] * M[j][0] + M[i][1] * M[j][1] + M[i][2] * M[j][2];
    return result;
}

// Cyclic Jacobi iteration for a symmetric matrix, with at most four sweeps over the three
// off-diagonal pairs. Eigenvalues come back in descending order, with eigenvectors[i] belonging to
// eigenvalue i.
void SolveEigenSystem(const float3x3 &matrix, float3 eigenvectors[3], float3 &eigenvalues) {
    float A[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) A[i][j] = matrix[j][i];
    float3 V[3] = {float3{1.0f, 0.0f, 0.0f}, float3{0.0f, 1.0f, 0.0f}, float3{0.0f, 0.0f, 1.0f}};
    constexpr int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (int sweep = 0; sweep < 4; ++sweep)
        for (const auto &pq : pairs) {
            const int p = pq[0], q = pq[1], r = 3 - p - q;
            const float g = A[p][q];
            if (std::abs(g) < 0.000001f) continue;
            const float h = (A[q][q] - A[p][p]) * 0.5f;
            float t = 1.0f;
            if (!(std::abs(h) < 0.000001f)) {
                const float theta = h / g;
                // Takes the smaller root for the tangent, which keeps the rotation within 45
                // degrees. With equal diagonal entries t stays 1: diagonal 2, 2 and g = 1 become 1
                // and 3.
                t = (theta > 0.0f ? 1.0f : -1.0f) / (std::sqrt(theta * theta + 1.0f) + std::abs(theta));
            }
            const float c = 1.0f / std::sqrt(t * t + 1.0f), s = t * c;
            A[p][p] -= t * g;
            A[q][q] += t * g;
            A[p][q] = 0.0f;
            // Only the upper triangle is kept up to date, so the smaller index must come first.
            float &a = A[std::min(r, p)][std::max(r, p)];
            float &b = A[std::min(r, q)][std::max(r, q)];
            const float a0 = a, b0 = b;
            a = a0 * c - b0 * s;
            b = a0 * s + b0 * c;
            const float3 vp = V[p], vq = V[q];
            V[p] = c * vp - s * vq;
            V[q] = s * vp + c * vq;
        }
    float3 lambda{A[0][0], A[1][1], A[2][2]};
    const auto order = [&](int i, int j) {
        if (lambda[i] < lambda[j]) {
            // An eigenvalue and its vector must move together, or the axes would no longer match
            // their scales.
            std::swap(lambda[i], lambda[j]);
            Swap(V[i], V[j]);
        }
    };
    order(0, 1);
    order(0, 2);
    order(1, 2);
    eigenvalues = lambda;
    for (int i = 0; i < 3; ++i) eigenvectors[i] = V[i];
}

AnisotropicG3D FitG3DFromGaussians(const GSItem *items, size_t count) {
    AnisotropicG3D g{};
    if (count == 0) return g;
    double W = 0.0;
    for (size_t i = 0; i < count; ++i) W += items[i].weight;
    // Fallback centre for a total weight too small to divide by; the covariance sums are then left
    // undivided as well.
    float3 mean = items[0].position;
    if (W > 0.000001) {
        float3 sum{0.0f};
        for (size_t i = 0; i < count; ++i) sum = sum + items[i].weight * items[i].position;
        mean = sum / static_cast<float>(W);
    }
    // Moment matching of the weighted mixture: E[Sigma_i + d d'].
    double S[3][3] = {};
    for (size_t i = 0; i < count; ++i) {
        const float3x3 cov = ComputeCovariance(items[i].rotation, items[i].scale);
        const float3 d = items[i].position - mean;
        for (int r = 0; r < 3; ++r)
            for (int c = r; c < 3; ++c) S[r][c] += items[i].weight * (cov[c][r] + d[r] * d[c]);
    }
    float3x3 C;
    for (int r = 0; r < 3; ++r)
        for (int c = r; c < 3; ++c) {
            const float v = static_cast<float>(W > 0.000001 ? S[r][c] / W : S[r][c]);
            C[c][r] = v;
            C[r][c] = v;
        }
    float3 e[3], lambda;
    SolveEigenSystem(C, e, lambda);
    g.mu = mean;
    // Since the eigenvalues are sorted, u is the axis of the largest scale and v that of the
    // second.
    g.scale = float3{std::sqrt(lambda.x), std::sqrt(lambda.y), std::sqrt(lambda.z)};
    g.u = e[0];
    g.v = e[1];
    return g;
}

void GeneratePDFForGSLight(const GaussianSplatting &set, const Light &light, DeviceResource &resource, Device &device,
                           Stream &stream) {
    const std::string name = LightDistributionKey(light.name);
    const std::vector<SplatGaussian> &splats = set.splats;
    if (splats.empty()) return;
    std::vector<GSItem> items(splats.size());
    float total = 0.0f;
    float3 lower{std::numeric_limits<float>::max()}, upper{-std::numeric_limits<float>::max()};
    for (size_t i = 0; i < splats.size(); ++i) {
        GSItem &it = items[i];
        it.position = splats[i].position;
        it.rotation = splats[i].quat;
        it.scale = splats[i].scale;
        it.index = static_cast<uint32_t>(i);
        const float L = length(splats[i].radiance.xyz());
        // Dim splats, and those whose radiance length is NaN, keep a tiny positive weight, so the
        // total stays above zero even when no splat is bright.
        it.weight = L > 10.0f ? L : 0.00001f;
        total += it.weight;
        lower = min(lower, it.position);
        upper = max(upper, it.position);
    }
    // The floor avoids 0 / 0 in the key when all splats share a coordinate; that axis then
    // quantizes to 0.
    const float3 extent = max(upper - lower, float3{1e-20f});
    for (GSItem &it : items) it.key = MortonKey(it.position, lower, extent);
    std::sort(items.begin(), items.end(), [](const GSItem &a, const GSItem &b) { return a.key < b.key; });

    // Weight-balanced cluster boundaries over the prefix sums.
    const size_t n = items.size(), K = std::min<size_t>(kGSLightMixtureLobes, n);
    std::vector<double> P(n + 1, 0.0);
    for (size_t i = 0; i < n; ++i) P[i + 1] = P[i] + items[i].weight;
    // The total is summed in float and the prefix sums in double, so a target can lie past P[n];
    // the clamp to n below covers that.
    const double T = total > 0.0f ? total : P[n];
    std::vector<size_t> B(K + 1, 0);
    // Boundary i is the first prefix sum reaching i/K of the total. Weights 60, 11, 11 with K = 3
    // give P = 0, 60, 71, 82 and targets 27.3 and 54.7, hence B = 0, 1, 1, 3: the heavy splat
    // stands alone and the middle cluster is empty.
    for (size_t i = 1; i < K; ++i)
        B[i] = std::min<size_t>(std::lower_bound(P.begin(), P.end(), static_cast<double>(i) * T / K) - P.begin(), n);
    B[K] = n;
    for (size_t i = 1; i <= K; ++i) B[i] = std::max(B[i], B[i - 1]);

    std::array<AnisotropicG3D, kGSLightMixtureLobes> lobes{};
    std::array<bool, kGSLightMixtureLobes> filled{};
    for (size_t c = 0; c < K; ++c) {
        if (B[c + 1] == B[c]) continue;
        lobes[c] = FitG3DFromGaussians(items.data() + B[c], B[c + 1] - B[c]);
        lobes[c].scale = float3{MaxOrMinimum(lobes[c].scale.x), MaxOrMinimum(lobes[c].scale.y),
                                MaxOrMinimum(lobes[c].scale.z)};
        filled[c] = true;
    }
    // Lobes no splat fills copy the nearest filled one before them (the
    // first filled one for those in front): every lobe is weighted 1/32.
    const size_t first = static_cast<size_t>(std::find(filled.begin(), filled.end(), true) - filled.begin());
    // Ascending order matters: lobes[c - 1] is already filled or copied when it is read. A filled
    // lobe exists because B runs from 0 to n and n is not zero.
    for (size_t c = 0; c < kGSLightMixtureLobes; ++c)
        if (!filled[c]) lobes[c] = c < first ? lobes[first] : lobes[c - 1];

    std::array<float, kGSLightMixtureLobes * kLobeFloats> table{};
    for (size_t k = 0; k < kGSLightMixtureLobes; ++k) {
        float *f = table.data() + kLobeFloats * k;
        const AnisotropicG3D &g = lobes[k];
        // Copied component by component because float3 occupies 16 bytes, while the table packs
        // each vector into three floats, at offsets 0, 3, 6 and 9 of the lobe.
        const float3 parts[4] = {g.mu, g.u, g.v, g.scale};
        for (int j = 0; j < 4; ++j)
            for (int a = 0; a < 3; ++a) f[3 * j + a] = parts[j][a];
    }

    ByteBuffer buffer = device.create_byte_buffer(sizeof(table));
    stream << buffer.copy_from(table.data());
    ByteBuffer &stored = resource.lighting.splatLightData[name] = std::move(buffer);
    // A light name seen before keeps its slot, so an index already handed out stays valid when the
    // table is rebuilt.
    const auto slot = resource.textures.textureSlots.find(name);
    const uint32_t index =
        slot != resource.textures.textureSlots.end() ? slot->second : NextTextureSlot(resource.textures);
    resource.textures.textureSlots[name] = index;
    if (resource.textures.textureBindless && index < resource.textures.textureBindless->size()) {
        resource.textures.textureBindless->emplace_on_update(index, stored);
        stream << resource.textures.textureBindless->update();
    }
    // The copy reads from the local table, so the queued work has to finish before this function
    // returns.
    stream.synchronize();
}

} // namespace orvane

/*
 * Runs a trainable lookup table on the compute device: buffers of Gaussian parameters, an
 * optimizer for each kind of parameter, and a kd-tree over the means that answers queries.
 * Initialize() has to come first, as it writes the starting parameters and builds the first tree.
 * Train() then sums gradients over a batch, steps the optimizers and rebuilds the tree. Training
 * and KernelEvaluate() both go through KNNSearch(), which relies on the tree in indexBuffer having
 * been built from the means now in meanBuffer.
 */
#include "Internal/Utility/DifferentiableGaussianSplattingLookupTable.h"

#include "Internal/Logger.h"

#include <orvane/compute/Device.h>

#include <stdexcept>
#include <string>

namespace orvane {

using namespace compute;

namespace {

// Squared radius the neighbour search starts with; means farther away are
// never blended.
constexpr float kInitialRadius2 = 5.0f;
// A depth-first descent leaves at most one pending sibling per level, so
// trees of up to 47 levels fit.
constexpr int kSearchStack = 48;

[[noreturn]] void Refuse(const std::string &what) {
    logger::error("Gaussian lookup table: {}", what);
    throw std::invalid_argument("Gaussian lookup table: " + what);
}

} // namespace

DifferentiableGaussianSplattingLookupTable::DifferentiableGaussianSplattingLookupTable(Device &device, int D, int C,
                                                                                       int R)
    : resolution{R}, dimension{D}, channels{C} {
    if (R < 2) Refuse("resolution " + std::to_string(R) + " is below 2");
    if (D < 1 || D > kMaxDimension)
        Refuse("dimension " + std::to_string(D) + " is outside [1, " + std::to_string(kMaxDimension) + "]");
    if (C < 1 || C > kMaxChannels)
        Refuse("channel count " + std::to_string(C) + " is outside [1, " + std::to_string(kMaxChannels) + "]");
    // The product is tested after each axis, so count is at most 2^31 before the next factor and
    // cannot wrap in 64 bits. With D = 3, R = 1290 gives 2,146,689,000 Gaussians and passes, while
    // R = 1291 gives 2,151,685,171 and is refused.
    uint64_t count = 1;
    for (int d = 0; d < D; ++d) {
        count *= static_cast<uint64_t>(R);
        if (count > (uint64_t{1} << 31))
            Refuse("resolution " + std::to_string(R) + " to the power " + std::to_string(D) +
                   " gives more than 2^31 Gaussians");
    }
    const uint32_t c = ElementCount();
    meanBuffer = device.create_buffer<float>(size_t{c} * D);
    valueBuffer = device.create_buffer<float>(size_t{c} * C);
    sigmaBuffer = device.create_buffer<float>(c);
    indexBuffer = device.create_buffer<uint32_t>(c);
    meanOptimizer.emplace(meanBuffer, &device, false);
    valueOptimizer.emplace(valueBuffer, &device, false);
    sigmaOptimizer.emplace(sigmaBuffer, &device, false);

    // Puts back the identity order that initShader also writes, so each tree build starts from the
    // same list whatever the previous tree was.
    resetIndexShader = device.compile<1>([indices = indexBuffer.view()] {
        const uint32_t k = dispatch_x();
        indices[k] = k;
    });
    initShader = device.compile<1>([sigmas = sigmaBuffer.view(), indices = indexBuffer.view(),
                                    values = valueBuffer.view(), means = meanBuffer.view(), D, C, R] {
        const uint32_t g = dispatch_x();
        sigmas[g] = 0.70710677f; // sqrt(2) / 2: 2 sigma^2 = 1
        indices[g] = g;
        for (int j = 0; j < C; ++j) values[size_t{g} * C + j] = 0.5f;
        // Axis 0 varies fastest; the grid holds both 0 and 1 on every axis.
        uint32_t t = g;
        // Reads g as a number in base R, one digit per axis. With R = 4 and D = 2, g = 6 has the
        // digits 2 and 1, so its mean is (2/3, 1/3).
        for (int d = 0; d < D; ++d) {
            means[size_t{g} * D + d] = static_cast<float>(t % static_cast<uint32_t>(R)) / (static_cast<float>(R) - 1.0f);
            t /= static_cast<uint32_t>(R);
        }
    });
    // One thread per sample. The kernel captures this for the search and the optimizers, so the
    // table must stay at its address; the deleted copy operations keep it there.
    trainShader = device.compile<1>([this](BufferView<float> inputs, BufferView<float> targets) {
        const uint32_t s = dispatch_x();
        float x[kMaxDimension], y[kMaxChannels];
        for (int d = 0; d < dimension; ++d) x[d] = inputs[size_t{s} * dimension + d];
        for (int j = 0; j < channels; ++j) y[j] = targets[size_t{s} * channels + j];
        // The choice of neighbours is not differentiated.
        NDGaussians g;
        KNNSearch(g, x);
        // Summed over the batch: the gradient of the mean squared error over
        // all samples and channels.
        const float scale = 1.0f / (static_cast<float>(channels) * static_cast<float>(dispatch_size_x()));
        NDGaussians gr;
        BlendGradient<float>(dimension, channels, g.sigmas, g.means, g.values, x, y, scale, gr.sigmas, gr.means,
                             gr.values);
        // Gradients are added, not stored, because several samples can share a Gaussian. So can
        // both slots of one sample: when the search finds nothing, each holds Gaussian 0.
        for (int k = 0; k < kNeighbours; ++k) {
            const uint32_t G = g.indices[k];
            for (int j = 0; j < channels; ++j)
                valueOptimizer->InKernelAccumulateGradient(G * channels + j, gr.values[k * channels + j]);
            for (int d = 0; d < dimension; ++d)
                meanOptimizer->InKernelAccumulateGradient(G * dimension + d, gr.means[k * dimension + d]);
            sigmaOptimizer->InKernelAccumulateGradient(G, gr.sigmas[k]);
        }
    });
    kdTreeBuilder.CompileShaders(device);
}

uint32_t DifferentiableGaussianSplattingLookupTable::ElementCount() const noexcept {
    if (dimension <= 0) return 1u;
    uint32_t c = 1u;
    for (int d = 0; d < dimension; ++d) c *= static_cast<uint32_t>(resolution);
    return c;
}

// The tree is built last because it sorts the means and indices that initShader writes.
void DifferentiableGaussianSplattingLookupTable::Initialize(Stream &stream) {
    stream << sigmaOptimizer->Initialize() << valueOptimizer->Initialize() << meanOptimizer->Initialize();
    stream << initShader().dispatch(ElementCount());
    BuildAccelerationStructure(stream);
    stream.synchronize();
}

// The sign of count is tested first, since a negative value would wrap to a huge one when cast to
// size_t.
void DifferentiableGaussianSplattingLookupTable::Train(Stream &stream, Buffer<float> &inputs, Buffer<float> &targets,
                                                       int count, float learningRate) {
    // A batch larger than its buffers would be read past their end.
    if (count < 0 || inputs.size() < size_t(count) * dimension || targets.size() < size_t(count) * channels) {
        logger::error("Gaussian lookup table: a batch of {} samples needs {} inputs and {} targets, got {} and {}; "
                      "not trained",
                      count, int64_t{count} * dimension, int64_t{count} * channels, inputs.size(), targets.size());
        return;
    }
    // The training kernel only adds to the gradients, so those of the previous batch must be
    // cleared first. The parameters change only after the whole batch, so every sample sees the
    // same ones.
    stream << meanOptimizer->ZeroGrad() << valueOptimizer->ZeroGrad() << sigmaOptimizer->ZeroGrad();
    stream << trainShader(inputs.view(), targets.view()).dispatch(static_cast<uint32_t>(count));
    stream << meanOptimizer->Step(learningRate) << valueOptimizer->Step(learningRate)
           << sigmaOptimizer->Step(learningRate);
    // The step has moved the means, so the old tree no longer divides them correctly and the
    // search could skip a nearer Gaussian.
    stream << resetIndexShader().dispatch(ElementCount());
    BuildAccelerationStructure(stream);
}

void DifferentiableGaussianSplattingLookupTable::BuildAccelerationStructure(Stream &stream) {
    const uint32_t c = ElementCount();
    const uint32_t D = static_cast<uint32_t>(dimension);
    KdTreeLevels<KdTreePointIndexAccess>::ForEachPass(
        c, [&](int i, int L) { kdTreeBuilder.GPUBuildHeaps(stream, i, L, indexBuffer, meanBuffer, c, D); },
        [&](int L) { kdTreeBuilder.GPUFixPivots(stream, L, indexBuffer, meanBuffer, c, D); });
}

// Walks the tree with an explicit stack of (node, depth) pairs. The tree has no pointers: entry n
// of indexBuffer names the Gaussian at node n, its children are 2n + 1 and 2n + 2, and the split
// axis cycles with depth.
void DifferentiableGaussianSplattingLookupTable::KNNSearch(NDGaussians &g, const float *x) const noexcept {
    const uint32_t c = ElementCount();
    const int D = dimension, C = channels;
    const BufferView<uint32_t> tree = indexBuffer.view();
    const BufferView<float> means = meanBuffer.view();
    uint2 stack[kSearchStack];
    int size = 1;
    stack[0] = uint2{0u, 0u};
    float bestDistance[kNeighbours] = {};
    uint32_t bestIndex[kNeighbours] = {};
    float radius2 = kInitialRadius2;
    int found = 0;
    while (size > 0) {
        const uint2 entry = stack[--size];
        const uint32_t node = entry.x, depth = entry.y;
        const uint32_t id = tree[node];
        const uint32_t axis = depth % static_cast<uint32_t>(D);
        float dist2 = 0.0f;
        for (int d = 0; d < D; ++d) {
            const float diff = x[d] - means[size_t{id} * D + d];
            dist2 += diff * diff;
        }
        const float diff = x[axis] - means[size_t{id} * D + axis];
        const float diff2 = diff * diff;
        if (dist2 < radius2) {
            // Sorted insertion into the kept list. With squared distances 1 and 3 kept, a
            // candidate at 0.5 takes slot 0, the 1 moves to slot 1 and the 3 drops out. The radius
            // shrinks to the last kept distance only once all slots are filled; before that, a
            // farther mean may still be needed.
            int pos = found;
            for (int j = 0; j < found; ++j)
                if (dist2 < bestDistance[j]) {
                    pos = j;
                    break;
                }
            if (pos < kNeighbours) {
                for (int j = std::min(found, kNeighbours - 1); j > pos; --j) {
                    bestDistance[j] = bestDistance[j - 1];
                    bestIndex[j] = bestIndex[j - 1];
                }
                bestDistance[pos] = dist2;
                bestIndex[pos] = id;
                found = std::min(found + 1, kNeighbours);
                if (found == kNeighbours) radius2 = bestDistance[kNeighbours - 1];
            }
        }
        const uint32_t left = 2u * node + 1u, right = left + 1u;
        // Means beyond the splitting plane are at least |diff| away from x. With x at 0.9 and the
        // node at 0.5 on this axis, diff2 is 0.16, so the far child is pushed only while radius2
        // exceeds 0.16.
        const uint32_t nearChild = diff > 0.0f ? right : left;
        const uint32_t farChild = diff > 0.0f ? left : right;
        if (nearChild < c) stack[size++] = uint2{nearChild, depth + 1u};
        if (farChild < c && diff2 < radius2) stack[size++] = uint2{farChild, depth + 1u};
    }
    const BufferView<float> sigmas = sigmaBuffer.view();
    const BufferView<float> values = valueBuffer.view();
    // The copies are packed by the actual D and C, not by the array maxima, because Blend() and
    // BlendGradient() index them as i * D + d and i * C + j.
    for (int i = 0; i < kNeighbours; ++i) {
        const uint32_t G = bestIndex[i];
        g.indices[i] = G;
        g.sigmas[i] = sigmas[G];
        for (int d = 0; d < D; ++d) g.means[i * D + d] = means[size_t{G} * D + d];
        for (int j = 0; j < C; ++j) g.values[i * C + j] = values[size_t{G} * C + j];
    }
}

void DifferentiableGaussianSplattingLookupTable::EvaluateMixture(const NDGaussians &g, const float *x,
                                                                 float *out) const noexcept {
    Blend<float>(dimension, channels, g.sigmas, g.means, g.values, x, out);
}

// Reads the live buffers, so after Train() it must run behind the queued tree rebuild.
void DifferentiableGaussianSplattingLookupTable::KernelEvaluate(const float *x, float *out) const noexcept {
    NDGaussians g;
    KNNSearch(g, x);
    EvaluateMixture(g, x, out);
}

} // namespace orvane

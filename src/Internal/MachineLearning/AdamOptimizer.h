#pragma once
// Adam (Kingma and Ba) over a float parameter buffer owned by the caller,
// with beta1 0.9, beta2 0.999 and epsilon 1e-8.
//
// Kernels add gradients with InKernelAccumulateGradient (atomic; with
// per-parameter counts it also counts the contributions) or store them
// directly into Gradients(). Initialize, ZeroGrad and Step return commands
// for the caller's stream. Step divides each gradient by its contribution
// count when counts are kept. A parameter whose step is not finite (a NaN or
// infinite gradient, a gradient whose square overflows, or with counts no
// contribution in the pass, 0/0) keeps its value and has its moments reset
// to (0, 0); the step index counts on for everyone.
//
// The parameter buffer is kept by view: it must outlive the optimizer and
// must not be replaced.

#include <orvane/compute/Buffer.h>
#include <orvane/compute/Command.h>

#include <cstdint>

namespace orvane {

namespace compute {
class Device;
}

class AdamOptimizer {
public:
    static constexpr float kBeta1 = 0.9f;
    static constexpr float kBeta2 = 0.999f;
    static constexpr float kEpsilon = 1e-8f;

    // Throws std::invalid_argument for an empty parameter buffer.
    AdamOptimizer(const compute::Buffer<float> &parameters, compute::Device *device, bool withCounts);
    AdamOptimizer(const AdamOptimizer &) = delete;
    AdamOptimizer &operator=(const AdamOptimizer &) = delete;

    // Kernel side: gradient[index] += value (and count[index] += 1).
    // index must be below the parameter count.
    void InKernelAccumulateGradient(uint32_t index, float value) const noexcept {
        gradients.atomic(index).fetch_add(value);
        if (withCounts) counts.atomic(index).fetch_add(1.0f);
    }

    compute::BufferView<float> Gradients() const noexcept { return gradients.view(); }
    compute::BufferView<float> Counts() const noexcept { return counts.view(); }
    compute::BufferView<compute::float2> Moments() const noexcept { return moments.view(); }
    size_t ParameterCount() const noexcept { return parameters.size(); }
    bool KeepsCounts() const noexcept { return withCounts; }
    int32_t StepIndex() const noexcept { return stepIndex; }

    // Every moment pair to (0, 0); the parameters are not touched.
    compute::Command Initialize() const;
    // Every gradient (and count) to 0.
    compute::Command ZeroGrad() const;
    // One update with the current step index (0 for the first call), which
    // is then incremented.
    compute::Command Step(float learningRate);

private:
    compute::BufferView<float> parameters;
    compute::Buffer<float> gradients;
    compute::Buffer<compute::float2> moments;
    compute::Buffer<float> counts;
    bool withCounts;
    int32_t stepIndex = 0;
};

} // namespace orvane

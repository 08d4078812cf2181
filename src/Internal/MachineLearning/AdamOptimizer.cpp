#include "Internal/MachineLearning/AdamOptimizer.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace orvane {

using namespace compute;

AdamOptimizer::AdamOptimizer(const Buffer<float> &parameterBuffer, Device *, bool keepCounts)
    : parameters{parameterBuffer.view()}, withCounts{keepCounts} {
    if (parameters.size() == 0 || parameters.data() == nullptr)
        throw std::invalid_argument("AdamOptimizer: the parameter buffer is empty");
    gradients = Buffer<float>{parameters.size()};
    moments = Buffer<float2>{parameters.size()};
    if (withCounts) counts = Buffer<float>{parameters.size()};
}

Command AdamOptimizer::Initialize() const {
    return Command{[m = moments.view()] { std::memset(static_cast<void *>(m.data()), 0, m.size_bytes()); },
                   "adam initialize"};
}

Command AdamOptimizer::ZeroGrad() const {
    return Command{[g = gradients.view(), c = counts.view()] {
                       std::memset(g.data(), 0, g.size_bytes());
                       if (c.size() != 0) std::memset(c.data(), 0, c.size_bytes());
                   },
                   "adam zero grad"};
}

Command AdamOptimizer::Step(float learningRate) {
    const int32_t t = stepIndex++;
    return Command{[p = parameters, g = gradients.view(), m = moments.view(), c = counts.view(), t, learningRate] {
                       // Bias corrections of step t + 1.
                       const float correction1 = 1.0f - std::pow(kBeta1, static_cast<float>(t + 1));
                       const float correction2 = 1.0f - std::pow(kBeta2, static_cast<float>(t + 1));
                       const bool counted = c.size() != 0;
                       for (size_t i = 0; i < p.size(); ++i) {
                           float grad = g[i];
                           // The mean of the pass's samples; with none it is
                           // 0/0, and the parameter is reset below.
                           if (counted) grad /= c[i];
                           float2 &moment = m[i];
                           const float mean = kBeta1 * moment.x + (1.0f - kBeta1) * grad;
                           const float square = kBeta2 * moment.y + (1.0f - kBeta2) * grad * grad;
                           const float mHat = mean / correction1;
                           const float vHat = square / correction2;
                           const float next = p[i] - learningRate * mHat / (std::sqrt(vHat) + kEpsilon);
                           // A sample that is NaN or infinite (or so large that
                           // its square is), or no sample at all, would leave
                           // moments that spoil every later step: the
                           // parameter keeps its value and starts again from
                           // zero moments.
                           if (!std::isfinite(next) || !std::isfinite(square)) {
                               moment = float2{0.0f, 0.0f};
                               continue;
                           }
                           moment = float2{mean, square};
                           p[i] = next;
                       }
                   },
                   "adam step"};
}

} // namespace orvane

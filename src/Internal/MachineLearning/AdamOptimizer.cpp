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
                           if (counted) {
                               const float n = c[i];
                               if (!(n > 0.0f)) continue;
                               grad /= n;
                           }
                           if (!std::isfinite(grad)) continue;
                           float2 &moment = m[i];
                           moment.x = kBeta1 * moment.x + (1.0f - kBeta1) * grad;
                           moment.y = kBeta2 * moment.y + (1.0f - kBeta2) * grad * grad;
                           const float mHat = moment.x / correction1;
                           const float vHat = moment.y / correction2;
                           p[i] -= learningRate * mHat / (std::sqrt(vHat) + kEpsilon);
                       }
                   },
                   "adam step"};
}

} // namespace orvane

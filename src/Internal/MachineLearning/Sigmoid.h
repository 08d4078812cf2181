#pragma once
// The logistic function in a form that never overflows: the exponent is
// clamped to [-50, 50] and the branch taken keeps exp() below 1 for
// negative inputs, so sigmoid(-100) is about 1.9e-22 rather than 0 / 0.

#include <algorithm>
#include <cmath>

namespace orvane::nn {

inline float sigmoid(const float &x) noexcept {
    float result = 0.0f;
    if (x > 0.0f) {
        result = 1.0f / (1.0f + std::exp(-std::min(x, 50.0f)));
    } else {
        const float e = std::exp(std::max(-50.0f, x));
        result = e / (1.0f + e);
    }
    return result;
}

} // namespace orvane::nn

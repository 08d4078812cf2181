#pragma once
// Softmax over a fixed number of logits, in place. The kernel form first
// clamps every logit to [-30, 30], so a diverging logit cannot take exp()
// out of range inside a fit; the host form normalises the values as they
// are. Both subtract the largest value (at least -1e10) before exp().

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <span>

namespace orvane::nn {

template <size_t N>
inline void softmax(std::array<float, N> &v) noexcept {
    float m = -1e10f;
    for (float &x : v) {
        x = std::clamp(x, -30.0f, 30.0f);
        m = std::max(m, x);
    }
    float sum = 0.0f;
    for (float &x : v) {
        x = std::exp(x - m);
        sum += x;
    }
    for (float &x : v) x = x / sum;
}

inline void host_softmax(std::span<float> v) noexcept {
    float m = -1e10f;
    for (const float x : v) m = std::max(m, x);
    float sum = 0.0f;
    for (float &x : v) {
        x = std::exp(x - m);
        sum += x;
    }
    for (float &x : v) x = x / sum;
}

} // namespace orvane::nn

#pragma once
// Softmax over a fixed index range of a small array, the step that turns
// learned mixture logits into weights that are positive and sum to 1.
//
// Kernel forms clamp every logit to [-30, 30] and subtract the largest one
// before exp(), so each exponent lies in [-60, 0]: no overflow, and the sum
// is at least 1. Ranges are template arguments so the passes unroll.
//   softmax<N, First, End>(float (&v)[N]): elements First .. End - 1 of an
//     N-element array;
//   softmax<First, End>(float *v): elements First .. End - 1 of a local
//     array (for example the logits at the end of a cell's parameters).
// The host form softmax<N>(float *v) has no clamp: it serves logging of
// trained values, which may lie beyond the clamp.

#include <algorithm>
#include <cmath>

namespace orvane::nn {

namespace detail_softmax {
template <unsigned First, unsigned End>
inline void ClampedSoftmax(float *v) noexcept {
    static_assert(First < End, "an empty softmax range");
    float sum = 0.0f;
    float m = -1e10f;
    for (unsigned k = First; k < End; ++k) {
        v[k] = std::clamp(v[k], -30.0f, 30.0f);
        if (m < v[k]) m = v[k];
    }
    for (unsigned k = First; k < End; ++k) {
        v[k] = std::exp(v[k] - m);
        sum += v[k];
    }
    for (unsigned k = First; k < End; ++k) v[k] = v[k] / sum;
}
} // namespace detail_softmax

template <unsigned N, unsigned First, unsigned End>
inline void softmax(float (&v)[N]) noexcept {
    static_assert(End <= N, "the softmax range passes the array's end");
    detail_softmax::ClampedSoftmax<First, End>(v);
}

template <unsigned First, unsigned End>
inline void softmax(float *v) noexcept {
    detail_softmax::ClampedSoftmax<First, End>(v);
}

// Host form over v[0 .. N - 1].
template <unsigned N>
inline void softmax(float *v) noexcept {
    float m = -1e10f;
    for (unsigned k = 0; k < N; ++k) m = std::max(m, v[k]);
    float e[N];
    float s = 0.0f;
    for (unsigned k = 0; k < N; ++k) {
        e[k] = std::exp(v[k] - m);
        s += e[k];
    }
    for (unsigned k = 0; k < N; ++k) v[k] = e[k] / s;
}

} // namespace orvane::nn

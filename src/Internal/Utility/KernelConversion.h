#pragma once
// Float-to-integer conversions of kernel code. C++ leaves the conversion of a
// negative or too large float to an unsigned integer undefined, and a GPU
// backend clamps or wraps as it likes; kernels of this renderer use one fixed
// rule, so hashes of such inputs give the same value on every run: truncate
// toward zero, then wrap modulo 2^32 (-1.5 gives 0xFFFFFFFF). NaN and
// magnitudes of 2^63 or more give 0.

#include <orvane/compute/Vector.h>

#include <cmath>
#include <cstdint>

namespace orvane {

inline uint32_t float_to_uint(float f) noexcept {
    return std::fabs(f) < 0x1p63f ? static_cast<uint32_t>(static_cast<int64_t>(f)) : 0u;
}

// The same rule read as a two's-complement int: values in the int range
// convert exactly (truncated toward zero).
inline int32_t float_to_int(float f) noexcept { return static_cast<int32_t>(float_to_uint(f)); }

template <size_t N>
inline compute::Vector<uint32_t, N> float_to_uint(const compute::Vector<float, N> &v) noexcept {
    compute::Vector<uint32_t, N> r;
    for (size_t i = 0; i < N; ++i) r[i] = float_to_uint(v[i]);
    return r;
}

template <size_t N>
inline compute::Vector<int32_t, N> float_to_int(const compute::Vector<float, N> &v) noexcept {
    compute::Vector<int32_t, N> r;
    for (size_t i = 0; i < N; ++i) r[i] = float_to_int(v[i]);
    return r;
}

} // namespace orvane

#pragma once
// Full polynomials of total degree 2, the small per-output models that the
// learning camera fits over the image plane and the guided subsurface walk
// over the entry position.
//
// Coefficient order for two inputs (a, b): c0 + c1 b + c2 a + c3 b^2
// + c4 a b + c5 a^2, i.e. for each degree i = 1, 2 the monomials a^j b^(i-j)
// for j = 0 .. i. For three inputs (x, y, z): for each degree i = 1, 2, for
// j = 0 .. i and k = 0 .. i - j, the monomial z^(i-k-j) y^k x^j, that is
// c0 + c1 z + c2 y + c3 x + c4 z^2 + c5 z y + c6 y^2 + c7 z x + c8 y x
// + c9 x^2.

#include <orvane/compute/Vector.h>

#include <cstdint>

namespace orvane {

// Coefficients of a full polynomial of total degree 2 in n variables:
// 1 + n + n (n + 1) / 2. Each binomial step is exact in integers.
constexpr uint32_t POLYNOMIAL_PARAMS_PER_OUTPUT(uint32_t n) noexcept {
    uint32_t total = 1u;
    for (uint32_t k = 1u; k <= 2u; ++k) {
        uint32_t term = 1u;
        for (uint32_t e = 1u; e <= k; ++e) term = term * (n + e - 1u) / e;
        total += term;
    }
    return total;
}

// The six monomials of two inputs in coefficient order (a zero power is 1,
// also where the input is 0).
inline void PolynomialBasis(const compute::float2 &x, float basis[6]) noexcept {
    const float a = x.x, b = x.y;
    basis[0] = 1.0f;
    basis[1] = b;
    basis[2] = a;
    basis[3] = b * b;
    basis[4] = a * b;
    basis[5] = a * a;
}

// One output: the six coefficients from coefficients[offset] on.
inline float EvaluatePolynomial(const compute::float2 &x, const float *coefficients, uint32_t offset) noexcept {
    float basis[6];
    PolynomialBasis(x, basis);
    float result = 0.0f;
    for (int k = 0; k < 6; ++k) result += coefficients[offset + k] * basis[k];
    return result;
}

// The ten monomials of three inputs in coefficient order.
inline void PolynomialBasis(const compute::float3 &v, float basis[10]) noexcept {
    const float x = v.x, y = v.y, z = v.z;
    basis[0] = 1.0f;
    basis[1] = z;
    basis[2] = y;
    basis[3] = x;
    basis[4] = z * z;
    basis[5] = z * y;
    basis[6] = y * y;
    basis[7] = z * x;
    basis[8] = y * x;
    basis[9] = x * x;
}

inline float EvaluatePolynomial(const compute::float3 &x, const float *coefficients, uint32_t offset) noexcept {
    float basis[10];
    PolynomialBasis(x, basis);
    float result = 0.0f;
    for (int k = 0; k < 10; ++k) result += coefficients[offset + k] * basis[k];
    return result;
}

} // namespace orvane

#pragma once
// Full polynomials of total degree 2, the small per-output models that the
// learning camera fits over the image plane, the guided subsurface walk
// over the entry position and the Gaussian guide over world positions.
//
// Coefficient order for two inputs (a, b): c0 + c1 b + c2 a + c3 b^2
// + c4 a b + c5 a^2, i.e. for each degree i = 1, 2 the monomials a^j b^(i-j)
// for j = 0 .. i. For three inputs (x, y, z): for each degree i = 1, 2, for
// j = 0 .. i and k = 0 .. i - j, the monomial z^(i-k-j) y^k x^j, that is
// c0 + c1 z + c2 y + c3 x + c4 z^2 + c5 z y + c6 y^2 + c7 z x + c8 y x
// + c9 x^2 (the subsurface walk's order; the guide's is given at its
// overload below).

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

// Three variables in the order of the guiding mixtures over world
// positions, ten coefficients from `base` on (x, y, z passed apart, which
// tells this overload from the subsurface walk's float3 one above):
//   c0 + c1 x + c2 y + c3 z + c4 x^2 + c5 y^2 + c6 z^2 + c7 x y + c8 x z
//   + c9 y z.
// Each order is its users' stored layout, so the two are kept apart.

// The ten monomials in coefficient order: the gradient of the value with
// respect to the coefficients.
inline void GuidingPolynomialBasis(float x, float y, float z, float basis[10]) noexcept {
    basis[0] = 1.0f;
    basis[1] = x;
    basis[2] = y;
    basis[3] = z;
    basis[4] = x * x;
    basis[5] = y * y;
    basis[6] = z * z;
    basis[7] = x * y;
    basis[8] = x * z;
    basis[9] = y * z;
}

// Products first, then the sum in coefficient order, so kernels and the
// host's log lines agree to the bit.
inline float EvaluatePolynomial(const float *coefficients, uint32_t base, float x, float y, float z) noexcept {
    const float *c = coefficients + base;
    const float t9 = y * z * c[9], t8 = x * z * c[8], t7 = x * y * c[7];
    const float t6 = z * z * c[6], t5 = y * y * c[5], t4 = x * x * c[4];
    const float t3 = z * c[3], t2 = y * c[2], t1 = x * c[1];
    return c[0] + t1 + t2 + t3 + t4 + t5 + t6 + t7 + t8 + t9;
}

} // namespace orvane

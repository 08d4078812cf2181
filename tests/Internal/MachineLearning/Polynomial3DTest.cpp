// The three-variable quadratic: each coefficient weighs its own monomial,
// and the basis is the value's gradient by the coefficients.

#include "Internal/MachineLearning/Polynomial.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(Polynomial3D, EachCoefficientWeighsItsMonomial) {
    const float x = 1.5f, y = -2.0f, z = 0.25f;
    const float monomials[10] = {1.0f, x, y, z, x * x, y * y, z * z, x * y, x * z, y * z};
    float basis[10];
    GuidingPolynomialBasis(x, y, z, basis);
    for (int k = 0; k < 10; ++k) {
        float c[13] = {};
        c[3 + k] = 2.0f; // from a base index of 3
        EXPECT_FLOAT_EQ(EvaluatePolynomial(c, 3u, x, y, z), 2.0f * monomials[k]) << k;
        EXPECT_EQ(basis[k], monomials[k]) << k;
    }
    float c[10];
    float expected = 0.0f;
    for (int k = 0; k < 10; ++k) {
        c[k] = 0.3f * static_cast<float>(k) - 1.0f;
        expected += c[k] * monomials[k];
    }
    EXPECT_NEAR(EvaluatePolynomial(c, 0u, x, y, z), expected, 1e-5f);
}

} // namespace
} // namespace orvane

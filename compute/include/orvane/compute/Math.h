/*
 * Scalar functions come first, and the vector overloads apply them, or their std counterparts, to
 * single elements through internal::map, map2 and map3, so scalar edge cases such as NaN handling
 * carry over. The reductions fold a vector to one value; dot builds on reduce_sum, and length,
 * normalize and the 3x3 determinant build on dot. Matrix products reduce to sums of scaled
 * columns, and the affine helpers rely on that column convention. The half type converts on
 * construction and on reading, so arithmetic on it runs in float. Nothing here keeps state, so
 * calls have no required order.
 */
#pragma once
// The kernel layer's maths: element-wise functions on scalars and vectors,
// geometric functions, matrices (column-major, shader layout), half floats and
// bit casts. Everything is constexpr or inline and IEEE-exact where the C++
// library is: kernels test for NaN, so nothing here assumes finite values.

#include <orvane/compute/Vector.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace orvane::compute {

// The reciprocals are spelled out as literals so that callers can multiply by them instead of
// dividing. Each literal has more digits than a float holds and rounds to the nearest one.
constexpr float pi = 3.14159265358979323846f;
constexpr float inv_pi = 0.318309886183790671538f;
constexpr float two_pi = 6.28318530717958647692f;
constexpr float inv_two_pi = 0.159154943091895335769f;
constexpr float four_pi = 12.5663706143591729539f;
constexpr float inv_four_pi = 0.0795774715459476678844f;
constexpr float pi_over_two = 1.57079632679489661923f;
constexpr float pi_over_four = 0.785398163397448309616f;

// ---- bit casts ------------------------------------------------------------------

template <typename To, typename From>
constexpr To as(const From &from) noexcept {
    // Reinterprets bits without converting the value: as<uint>(1.0f) is 0x3F800000, not 1. Sizes
    // must match and both types must be trivially copyable, or the call does not compile.
    static_assert(sizeof(To) == sizeof(From));
    return std::bit_cast<To>(from);
}
template <typename To, typename From>
constexpr To bit_cast(const From &from) noexcept { return as<To>(from); }

// ---- scalar functions (names shared with the vector forms below) ------------------

template <typename T>
constexpr T select(T f, T t, bool p) noexcept { return p ? t : f; }
// NaN in v passes through, because both comparisons with it are false and std::max and std::min
// then return their first argument. With lo above hi the result is hi. Swapping the argument order
// inside would change the NaN result.
template <typename T, std::enable_if_t<std::is_arithmetic_v<T>, int> = 0>
constexpr T clamp(T v, T lo, T hi) noexcept { return std::min(std::max(v, lo), hi); }
// Inherits clamp's treatment of NaN: saturate(NaN) is NaN, so code that converts the result to an
// integer has to test for it first.
constexpr float saturate(float v) noexcept { return clamp(v, 0.0f, 1.0f); }
// t is not clamped, so values outside 0 to 1 extrapolate. At t = 1 rounding can miss b: with a =
// 1e8f and b = 1, b - a rounds to -1e8 and the result is 0.
template <typename T, typename U, std::enable_if_t<std::is_floating_point_v<T>, int> = 0>
constexpr T lerp(T a, T b, U t) noexcept { return a + static_cast<T>(t) * (b - a); }
// Measures from the floor, so negatives wrap upwards: fract(-0.25) is 0.75. A tiny negative such
// as -1e-9 rounds to exactly 1, and an infinity gives NaN.
inline float fract(float v) noexcept { return v - std::floor(v); }
inline float rsqrt(float v) noexcept { return 1.0f / std::sqrt(v); }
// Both zeros and NaN fail the two comparisons and give 0.
constexpr float sign(float v) noexcept { return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f); }
// The edge itself counts as passed: step(2, 2) is 1. A NaN in either argument also gives 1, since
// the comparison is false.
constexpr float step(float edge, float v) noexcept { return v < edge ? 0.0f : 1.0f; }
inline float smoothstep(float e0, float e1, float v) noexcept {
    // For edges 0 and 2 and v = 0.5, t is 0.25 and the result is 0.0625 * 2.5 = 0.15625. With
    // equal edges the division gives an infinity, which saturates to 0 or 1, except at v equal to
    // the edge, where 0 / 0 is NaN.
    float t = saturate((v - e0) / (e1 - e0));
    return t * t * (3.0f - 2.0f * t);
}
constexpr float radians(float deg) noexcept { return deg * (pi / 180.0f); }
constexpr float degrees(float rad) noexcept { return rad * (180.0f / pi); }
constexpr float sqr(float v) noexcept { return v * v; }
inline bool isnan(float v) noexcept { return std::isnan(v); }
inline bool isinf(float v) noexcept { return std::isinf(v); }
inline bool isfinite(float v) noexcept { return std::isfinite(v); }
inline float copysign(float a, float b) noexcept { return std::copysign(a, b); }
inline float fma(float a, float b, float c) noexcept { return std::fma(a, b, c); }

using std::abs;
using std::acos;
using std::asin;
using std::atan;
using std::atan2;
using std::ceil;
using std::cos;
using std::cosh;
using std::exp;
using std::exp2;
using std::floor;
using std::fmod;
using std::log;
using std::log10;
using std::log2;
using std::max;
using std::min;
using std::pow;
using std::round;
using std::sin;
using std::sinh;
using std::sqrt;
using std::tan;
using std::tanh;
using std::trunc;

inline uint popcount(uint v) noexcept { return static_cast<uint>(std::popcount(v)); }
// Zero is a defined input for both clz and ctz and gives the full width, 32, so a result used as a
// bit index needs a zero test first.
inline uint clz(uint v) noexcept { return static_cast<uint>(std::countl_zero(v)); }
inline uint ctz(uint v) noexcept { return static_cast<uint>(std::countr_zero(v)); }
inline uint reverse(uint v) noexcept {
    // Swaps neighbouring bits, then pairs, nibbles, bytes and finally the two halves. An input of
    // 1 moves through 2, 8, 0x80 and 0x8000 to 0x80000000.
    v = ((v >> 1) & 0x55555555u) | ((v & 0x55555555u) << 1);
    v = ((v >> 2) & 0x33333333u) | ((v & 0x33333333u) << 2);
    v = ((v >> 4) & 0x0F0F0F0Fu) | ((v & 0x0F0F0F0Fu) << 4);
    v = ((v >> 8) & 0x00FF00FFu) | ((v & 0x00FF00FFu) << 8);
    return (v >> 16) | (v << 16);
}

// ---- element-wise vector functions ----------------------------------------------------

#define ORVANE_VECTOR_UNARY_FN(name, expr)                                      \
    template <typename T, size_t N>                                             \
    inline auto name(const Vector<T, N> &v) noexcept {                          \
        return internal::map(v, [](T x) { return expr; });                        \
    }

// The return type is left to internal::map because isnan, isinf and isfinite yield bool rather
// than a number. Unqualified names such as rsqrt(x) and fract(x) reach the scalar float functions
// above, so those must be declared before this point.
ORVANE_VECTOR_UNARY_FN(abs, std::abs(x))
ORVANE_VECTOR_UNARY_FN(sqrt, std::sqrt(x))
ORVANE_VECTOR_UNARY_FN(rsqrt, rsqrt(x))
ORVANE_VECTOR_UNARY_FN(exp, std::exp(x))
ORVANE_VECTOR_UNARY_FN(exp2, std::exp2(x))
ORVANE_VECTOR_UNARY_FN(log, std::log(x))
ORVANE_VECTOR_UNARY_FN(log2, std::log2(x))
ORVANE_VECTOR_UNARY_FN(log10, std::log10(x))
ORVANE_VECTOR_UNARY_FN(sin, std::sin(x))
ORVANE_VECTOR_UNARY_FN(cos, std::cos(x))
ORVANE_VECTOR_UNARY_FN(tan, std::tan(x))
ORVANE_VECTOR_UNARY_FN(asin, std::asin(x))
ORVANE_VECTOR_UNARY_FN(acos, std::acos(x))
ORVANE_VECTOR_UNARY_FN(atan, std::atan(x))
ORVANE_VECTOR_UNARY_FN(floor, std::floor(x))
ORVANE_VECTOR_UNARY_FN(ceil, std::ceil(x))
ORVANE_VECTOR_UNARY_FN(round, std::round(x))
ORVANE_VECTOR_UNARY_FN(trunc, std::trunc(x))
ORVANE_VECTOR_UNARY_FN(fract, fract(x))
ORVANE_VECTOR_UNARY_FN(sign, sign(x))
ORVANE_VECTOR_UNARY_FN(sqr, x * x)
ORVANE_VECTOR_UNARY_FN(saturate, saturate(x))
ORVANE_VECTOR_UNARY_FN(radians, radians(x))
ORVANE_VECTOR_UNARY_FN(degrees, degrees(x))
ORVANE_VECTOR_UNARY_FN(isnan, std::isnan(x))
ORVANE_VECTOR_UNARY_FN(isinf, std::isinf(x))
ORVANE_VECTOR_UNARY_FN(isfinite, std::isfinite(x))
#undef ORVANE_VECTOR_UNARY_FN

template <typename T, size_t N>
constexpr Vector<T, N> min(const Vector<T, N> &a, const Vector<T, N> &b) noexcept {
    // Not symmetric for NaN: std::min keeps its first argument when the comparison is false, so
    // min(NaN, 1) is NaN but min(1, NaN) is 1. The max overload below behaves the same way.
    return internal::map2(a, b, [](T l, T r) { return std::min(l, r); });
}
template <typename T, size_t N>
constexpr Vector<T, N> max(const Vector<T, N> &a, const Vector<T, N> &b) noexcept {
    return internal::map2(a, b, [](T l, T r) { return std::max(l, r); });
}
// The scalar is cast to the element type before the comparison, so a limit of 2.7 against int
// elements acts as 2.
template <typename T, size_t N, typename S, std::enable_if_t<std::is_arithmetic_v<S>, int> = 0>
constexpr Vector<T, N> min(const Vector<T, N> &a, S b) noexcept { return min(a, Vector<T, N>{static_cast<T>(b)}); }
template <typename T, size_t N, typename S, std::enable_if_t<std::is_arithmetic_v<S>, int> = 0>
constexpr Vector<T, N> max(const Vector<T, N> &a, S b) noexcept { return max(a, Vector<T, N>{static_cast<T>(b)}); }
template <typename T, size_t N>
inline Vector<T, N> pow(const Vector<T, N> &a, const Vector<T, N> &b) noexcept {
    return internal::map2(a, b, [](T l, T r) { return std::pow(l, r); });
}
// T is deduced from both arguments, so the exponent must have exactly the element type: for a
// float vector write 2.0f, as a plain 2 fails deduction here.
template <typename T, size_t N>
inline Vector<T, N> pow(const Vector<T, N> &a, T b) noexcept { return pow(a, Vector<T, N>{b}); }
template <typename T, size_t N>
inline Vector<T, N> atan2(const Vector<T, N> &a, const Vector<T, N> &b) noexcept {
    return internal::map2(a, b, [](T l, T r) { return std::atan2(l, r); });
}
template <typename T, size_t N>
inline Vector<T, N> fmod(const Vector<T, N> &a, const Vector<T, N> &b) noexcept {
    return internal::map2(a, b, [](T l, T r) { return std::fmod(l, r); });
}
template <typename T, size_t N>
inline Vector<T, N> copysign(const Vector<T, N> &a, const Vector<T, N> &b) noexcept {
    return internal::map2(a, b, [](T l, T r) { return std::copysign(l, r); });
}
template <typename T, size_t N>
inline Vector<T, N> step(const Vector<T, N> &edge, const Vector<T, N> &v) noexcept {
    return internal::map2(edge, v, [](T e, T x) { return step(e, x); });
}
template <typename T, size_t N>
constexpr Vector<T, N> clamp(const Vector<T, N> &v, const Vector<T, N> &lo, const Vector<T, N> &hi) noexcept {
    // Repeats the scalar clamp's order of max, then min, so each element keeps its NaN and an
    // inverted pair of bounds yields that element's hi.
    return internal::map3(v, lo, hi, [](T x, T l, T h) { return std::min(std::max(x, l), h); });
}
// lo and hi share the one type S, so mixing an int bound with a float bound does not match this
// overload.
template <typename T, size_t N, typename S, std::enable_if_t<std::is_arithmetic_v<S>, int> = 0>
constexpr Vector<T, N> clamp(const Vector<T, N> &v, S lo, S hi) noexcept {
    return clamp(v, Vector<T, N>{static_cast<T>(lo)}, Vector<T, N>{static_cast<T>(hi)});
}
template <typename T, size_t N>
constexpr Vector<T, N> lerp(const Vector<T, N> &a, const Vector<T, N> &b, const Vector<T, N> &t) noexcept {
    return a + t * (b - a);
}
template <typename T, size_t N, typename S, std::enable_if_t<std::is_arithmetic_v<S>, int> = 0>
constexpr Vector<T, N> lerp(const Vector<T, N> &a, const Vector<T, N> &b, S t) noexcept {
    return a + static_cast<T>(t) * (b - a);
}
template <typename T, size_t N>
inline Vector<T, N> fma(const Vector<T, N> &a, const Vector<T, N> &b, const Vector<T, N> &c) noexcept {
    // std::fma rounds once, after the addition, so the result can differ in the last bit from x *
    // y + z.
    return internal::map3(a, b, c, [](T x, T y, T z) { return std::fma(x, y, z); });
}
template <typename T, size_t N>
inline Vector<T, N> smoothstep(const Vector<T, N> &e0, const Vector<T, N> &e1, const Vector<T, N> &v) noexcept {
    return internal::map3(e0, e1, v, [](T a, T b, T x) { return smoothstep(a, b, x); });
}
// select(f, t, p): t where p holds, f elsewhere (shading-language order).
template <typename T, size_t N>
constexpr Vector<T, N> select(const Vector<T, N> &f, const Vector<T, N> &t, const Vector<bool, N> &p) noexcept {
    Vector<T, N> r;
    // Both f and t are complete vectors by now, so the mask only picks results; it does not keep
    // either side from being computed.
    for (size_t i = 0; i < N; ++i) r[i] = p[i] ? t[i] : f[i];
    return r;
}
template <typename T, size_t N>
constexpr Vector<T, N> select(const Vector<T, N> &f, const Vector<T, N> &t, bool p) noexcept { return p ? t : f; }

// ---- reductions and geometry ---------------------------------------------------------

template <typename T, size_t N>
constexpr T reduce_sum(const Vector<T, N> &v) noexcept {
    // Starting from element 0 avoids a neutral value and lets the four reductions share one shape.
    // Floats are added from left to right, which fixes the rounding order.
    T r = v[0];
    for (size_t i = 1; i < N; ++i) r += v[i];
    return r;
}
template <typename T, size_t N>
constexpr T reduce_product(const Vector<T, N> &v) noexcept {
    T r = v[0];
    for (size_t i = 1; i < N; ++i) r *= v[i];
    return r;
}
template <typename T, size_t N>
constexpr T reduce_min(const Vector<T, N> &v) noexcept {
    T r = v[0];
    // A NaN in element 0 stays to the end, while one in a later element is skipped: (1, NaN, 2)
    // gives 1 but (NaN, 1, 2) gives NaN. reduce_max does the same.
    for (size_t i = 1; i < N; ++i) r = std::min(r, v[i]);
    return r;
}
template <typename T, size_t N>
constexpr T reduce_max(const Vector<T, N> &v) noexcept {
    T r = v[0];
    for (size_t i = 1; i < N; ++i) r = std::max(r, v[i]);
    return r;
}
template <typename T, size_t N>
constexpr T dot(const Vector<T, N> &a, const Vector<T, N> &b) noexcept { return reduce_sum(a * b); }
template <typename T>
constexpr Vector<T, 3> cross(const Vector<T, 3> &a, const Vector<T, 3> &b) noexcept {
    // Right-handed order: the x axis crossed with the y axis gives +z, from a.x * b.y = 1.
    // Swapping a and b negates the result.
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
template <typename T, size_t N>
constexpr T length_squared(const Vector<T, N> &v) noexcept { return dot(v, v); }
// The squares are summed in T, so float elements of about 1e20 overflow to infinity although the
// true length would fit. For comparing lengths, length_squared saves the root.
template <typename T, size_t N>
inline T length(const Vector<T, N> &v) noexcept { return std::sqrt(dot(v, v)); }
template <typename T, size_t N>
inline T distance(const Vector<T, N> &a, const Vector<T, N> &b) noexcept { return length(a - b); }
template <typename T, size_t N>
inline T distance_squared(const Vector<T, N> &a, const Vector<T, N> &b) noexcept { return length_squared(a - b); }
// The length must not be zero: a zero float vector gives 0 * infinity, which is NaN in every
// element.
template <typename T, size_t N>
inline Vector<T, N> normalize(const Vector<T, N> &v) noexcept { return v * (T(1) / length(v)); }
// faceforward(n, i, nref): n when dot(nref, i) < 0, else -n.
template <typename T>
constexpr Vector<T, 3> faceforward(const Vector<T, 3> &n, const Vector<T, 3> &i, const Vector<T, 3> &nref) noexcept {
    // A dot product of exactly zero, or NaN, fails the test and returns -n.
    return dot(nref, i) < T(0) ? n : -n;
}

// ---- matrices (column-major: m[c] is column c) -----------------------------------------

template <size_t N>
struct Matrix {
    // The first index picks the column and the second the row, so m[3][0] of a float4x4 is the x
    // translation. Neither index is checked.
    Vector<float, N> cols[N];
    // A default matrix is the identity, not zero. Functions below that declare a result this way
    // therefore overwrite every column; a sum accumulated into one would start off by the
    // identity.
    constexpr Matrix() noexcept : Matrix(1.0f) {}
    constexpr explicit Matrix(float diag) noexcept : cols{} {
        // Only the diagonal is written here; the other elements keep what the value-initialised
        // cols{} gave them.
        for (size_t i = 0; i < N; ++i) cols[i][i] = diag;
    }
    constexpr Vector<float, N> &operator[](size_t c) noexcept { return cols[c]; }
    constexpr const Vector<float, N> &operator[](size_t c) const noexcept { return cols[c]; }
    static constexpr Matrix eye(float d = 1.0f) noexcept { return Matrix{d}; }
};
using float2x2 = Matrix<2>;
using float3x3 = Matrix<3>;
using float4x4 = Matrix<4>;
// A float3 column occupies 16 bytes, so a float3x3 takes 48 rather than the 36 of nine packed
// floats. Copying nine consecutive floats into one would misplace the second and third columns.
static_assert(sizeof(float3x3) == 48 && sizeof(float4x4) == 64 && alignof(float4x4) == 16);
static_assert(sizeof(float2x2) == 16);

constexpr float2x2 make_float2x2(float2 c0, float2 c1) noexcept {
    float2x2 m;
    m[0] = c0; m[1] = c1;
    return m;
}
constexpr float3x3 make_float3x3(float3 c0, float3 c1, float3 c2) noexcept {
    float3x3 m;
    m[0] = c0; m[1] = c1; m[2] = c2;
    return m;
}
constexpr float4x4 make_float4x4(float4 c0, float4 c1, float4 c2, float4 c3) noexcept {
    float4x4 m;
    m[0] = c0; m[1] = c1; m[2] = c2; m[3] = c3;
    return m;
}
// The single argument goes on the diagonal and does not fill the matrix: make_float3x3(2.0f)
// scales by 2, and no argument gives the identity.
constexpr float2x2 make_float2x2(float d = 1.0f) noexcept { return float2x2{d}; }
constexpr float3x3 make_float3x3(float d = 1.0f) noexcept { return float3x3{d}; }
constexpr float4x4 make_float4x4(float d = 1.0f) noexcept { return float4x4{d}; }
// Arguments column after column, as in shading languages.
constexpr float3x3 make_float3x3(float m00, float m01, float m02, float m10, float m11, float m12,
                                 float m20, float m21, float m22) noexcept {
    // The first digit of a name is its column, so matrices written out row by row must be
    // transposed before being passed here.
    return make_float3x3(float3{m00, m01, m02}, float3{m10, m11, m12}, float3{m20, m21, m22});
}
constexpr float4x4 make_float4x4(float m00, float m01, float m02, float m03, float m10, float m11, float m12,
                                 float m13, float m20, float m21, float m22, float m23, float m30, float m31,
                                 float m32, float m33) noexcept {
    return make_float4x4(float4{m00, m01, m02, m03}, float4{m10, m11, m12, m13}, float4{m20, m21, m22, m23},
                         float4{m30, m31, m32, m33});
}
constexpr float3x3 make_float3x3(const float4x4 &m) noexcept {
    // Keeps the upper-left 3x3 part and drops the translation in column 3 along with the bottom
    // row. Going back to 4x4 restores neither.
    return make_float3x3(m[0].xyz(), m[1].xyz(), m[2].xyz());
}
constexpr float4x4 make_float4x4(const float3x3 &m) noexcept {
    return make_float4x4(float4{m[0], 0.0f}, float4{m[1], 0.0f}, float4{m[2], 0.0f}, float4{0.0f, 0.0f, 0.0f, 1.0f});
}

template <size_t N>
constexpr Vector<float, N> operator*(const Matrix<N> &m, const Vector<float, N> &v) noexcept {
    Vector<float, N> r{0.0f};
    // Sums the columns weighted by the elements of v: columns (1, 2) and (3, 4) times (5, 6) give
    // (5, 10) + (18, 24) = (23, 34).
    for (size_t c = 0; c < N; ++c) r += m[c] * v[c];
    return r;
}
template <size_t N>
constexpr Matrix<N> operator*(const Matrix<N> &a, const Matrix<N> &b) noexcept {
    Matrix<N> r;
    // Column c of the product is a applied to column c of b, so b acts first on a vector:
    // translation(t) * scaling(s) scales, then moves.
    for (size_t c = 0; c < N; ++c) r[c] = a * b[c];
    return r;
}
template <size_t N>
constexpr Matrix<N> operator*(const Matrix<N> &a, float s) noexcept {
    Matrix<N> r;
    for (size_t c = 0; c < N; ++c) r[c] = a[c] * s;
    return r;
}
template <size_t N>
constexpr Matrix<N> operator*(float s, const Matrix<N> &a) noexcept { return a * s; }
template <size_t N>
constexpr Matrix<N> operator+(const Matrix<N> &a, const Matrix<N> &b) noexcept {
    Matrix<N> r;
    for (size_t c = 0; c < N; ++c) r[c] = a[c] + b[c];
    return r;
}
template <size_t N>
constexpr Matrix<N> operator-(const Matrix<N> &a, const Matrix<N> &b) noexcept {
    Matrix<N> r;
    for (size_t c = 0; c < N; ++c) r[c] = a[c] - b[c];
    return r;
}
template <size_t N>
constexpr Matrix<N> transpose(const Matrix<N> &m) noexcept {
    Matrix<N> r;
    for (size_t c = 0; c < N; ++c)
        for (size_t k = 0; k < N; ++k) r[c][k] = m[k][c];
    return r;
}
// Columns (1, 2) and (3, 4) give 1 * 4 - 3 * 2 = -2. A zero determinant, here or in the 3x3 form,
// means the columns are linearly dependent and no inverse exists.
constexpr float determinant(const float2x2 &m) noexcept { return m[0].x * m[1].y - m[1].x * m[0].y; }
constexpr float determinant(const float3x3 &m) noexcept { return dot(m[0], cross(m[1], m[2])); }
float determinant(const float4x4 &m) noexcept;
float2x2 inverse(const float2x2 &m) noexcept;
float3x3 inverse(const float3x3 &m) noexcept;
float4x4 inverse(const float4x4 &m) noexcept;
// Compares exactly, with no tolerance, so matrices that reach the same transform by different
// arithmetic may differ. A matrix holding NaN is unequal even to itself.
template <size_t N>
constexpr bool operator==(const Matrix<N> &a, const Matrix<N> &b) noexcept {
    for (size_t c = 0; c < N; ++c)
        if (!all(a[c] == b[c])) return false;
    return true;
}

// Affine helpers (column vectors, right-handed, angles in radians).
constexpr float4x4 translation(float3 t) noexcept {
    // The offset sits in column 3, which the product weights by w: a point (w = 1) at (5, 5, 5)
    // moved by (1, 2, 3) lands on (6, 7, 8).
    return make_float4x4(float4{1, 0, 0, 0}, float4{0, 1, 0, 0}, float4{0, 0, 1, 0}, float4{t, 1.0f});
}
constexpr float4x4 scaling(float3 s) noexcept {
    return make_float4x4(float4{s.x, 0, 0, 0}, float4{0, s.y, 0, 0}, float4{0, 0, s.z, 0}, float4{0, 0, 0, 1});
}
constexpr float4x4 scaling(float s) noexcept { return scaling(float3{s}); }
float4x4 rotation(float3 axis, float angle) noexcept;
// The resulting w is dropped without a division, so this suits affine matrices; a projective one
// needs the full float4 product and its own divide.
inline float3 transform_point(const float4x4 &m, float3 p) noexcept { return (m * float4{p, 1.0f}).xyz(); }
// With w = 0 the translation column contributes nothing. Normals under non-uniform scaling need
// the inverse transpose instead of m.
inline float3 transform_vector(const float4x4 &m, float3 v) noexcept { return (m * float4{v, 0.0f}).xyz(); }

// ---- half floats ----------------------------------------------------------------

// IEEE 754 binary16 held as its bits; conversions round to nearest even and keep
// infinities and NaN.
uint16_t float_to_half_bits(float f) noexcept;
// Every binary16 value fits a float exactly, so precision is lost only on the way down to half.
float half_bits_to_float(uint16_t h) noexcept;

// Conversions work implicitly in both directions, so the sum of two halves is a float and rounding
// happens again only when it is stored back. Long calculations are better kept in float until the
// end.
struct half {
    uint16_t bits{0};
    constexpr half() noexcept = default;
    half(float f) noexcept : bits{float_to_half_bits(f)} {}
    operator float() const noexcept { return half_bits_to_float(bits); }
    // Takes raw bits and skips the conversion: from_bits(0x3C00) is 1.0, whereas passing 0x3C00 to
    // the constructor converts the number 15360.
    static constexpr half from_bits(uint16_t b) noexcept {
        half h;
        h.bits = b;
        return h;
    }
};
static_assert(sizeof(half) == 2);

} // namespace orvane::compute

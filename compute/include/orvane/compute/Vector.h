/*
 * Provides small vectors of two, three or four elements with shading-language arithmetic on them.
 * A binary operator turns a scalar operand into a full vector, then hands a small lambda to the
 * map helpers, which apply it element by element and take the result type from it. Comparisons
 * therefore yield bool vectors, which all(), any() and none() reduce to the single bool a
 * condition needs. Changes of element type are explicit, through the converting constructors or
 * the make_ functions. No state is shared, so calls need no particular order.
 */
#pragma once
// Vector types with shader layout: a 2-vector is aligned to twice its scalar,
// 3- and 4-vectors to four times it, so float3 and float4 are both 16 bytes.
// Record sizes given for kernel-side structures depend on this layout.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace orvane::compute {

using uint = uint32_t;
using ulong = uint64_t;
using slong = int64_t;

namespace internal {
// Alignment in bytes, with three elements counted as four: float gives 4 * 2 = 8 for N = 2 and 4 *
// 4 = 16 for N = 3, double gives 8 * 4 = 32 for N = 3. alignas accepts powers of two, which 4 * 3
// = 12 is not.
template <typename T, size_t N>
constexpr size_t vector_alignment = sizeof(T) * (N == 3 ? 4 : N);
}

// Declared without a body, so sizes other than the 2, 3 and 4 specialized below stay incomplete:
// defining a Vector<float, 5> variable does not compile.
template <typename T, size_t N>
struct Vector;

template <typename T>
struct alignas(internal::vector_alignment<T, 2>) Vector<T, 2> {
    using value_type = T;
    static constexpr size_t dimension = 2;
    // The initializers make a default-constructed vector hold zeros (false for bool) instead of
    // leaving it uninitialized.
    T x{}, y{};
    constexpr Vector() noexcept = default;
    // Explicit, so a lone scalar does not silently become a vector argument; the operators below
    // call it themselves to broadcast a scalar.
    constexpr explicit Vector(T s) noexcept : x{s}, y{s} {}
    constexpr Vector(T x_, T y_) noexcept : x{x_}, y{y_} {}
    // Converts each element with static_cast, which truncates floats toward zero: an int2 made
    // from the float2 {1.9, -1.9} is {1, -1}. Explicit because such a conversion can lose
    // precision or range.
    template <typename U>
    constexpr explicit Vector(Vector<U, 2> v) noexcept : x{static_cast<T>(v.x)}, y{static_cast<T>(v.y)} {}
    // Counts elements from the address of x, so the order in which they are declared is part of
    // the contract. The caller must keep i below dimension.
    constexpr T &operator[](size_t i) noexcept { return (&x)[i]; }
    constexpr const T &operator[](size_t i) const noexcept { return (&x)[i]; }
};

// The alignment of four scalars leaves one scalar of padding after z, so an array of float3 steps
// by 16 bytes, not 12. Tightly packed xyz data has to be copied into such an array element by
// element, not as one block.
template <typename T>
struct alignas(internal::vector_alignment<T, 3>) Vector<T, 3> {
    using value_type = T;
    static constexpr size_t dimension = 3;
    T x{}, y{}, z{};
    constexpr Vector() noexcept = default;
    constexpr explicit Vector(T s) noexcept : x{s}, y{s}, z{s} {}
    constexpr Vector(T x_, T y_, T z_) noexcept : x{x_}, y{y_}, z{z_} {}
    // Not explicit, unlike the scalar constructor: the make_ functions return braced lists such as
    // {xy, z}, which need an implicit constructor.
    constexpr Vector(Vector<T, 2> xy, T z_) noexcept : x{xy.x}, y{xy.y}, z{z_} {}
    template <typename U>
    constexpr explicit Vector(Vector<U, 3> v) noexcept
        : x{static_cast<T>(v.x)}, y{static_cast<T>(v.y)}, z{static_cast<T>(v.z)} {}
    constexpr T &operator[](size_t i) noexcept { return (&x)[i]; }
    constexpr const T &operator[](size_t i) const noexcept { return (&x)[i]; }
    // The swizzles return copies, so assigning to v.xy() leaves v unchanged. zyx() reverses the
    // order: {1, 2, 3} becomes {3, 2, 1}.
    constexpr Vector<T, 2> xy() const noexcept { return {x, y}; }
    constexpr Vector<T, 2> xz() const noexcept { return {x, z}; }
    constexpr Vector<T, 2> yz() const noexcept { return {y, z}; }
    constexpr Vector<T, 3> zyx() const noexcept { return {z, y, x}; }
};

template <typename T>
struct alignas(internal::vector_alignment<T, 4>) Vector<T, 4> {
    using value_type = T;
    static constexpr size_t dimension = 4;
    T x{}, y{}, z{}, w{};
    constexpr Vector() noexcept = default;
    constexpr explicit Vector(T s) noexcept : x{s}, y{s}, z{s}, w{s} {}
    constexpr Vector(T x_, T y_, T z_, T w_) noexcept : x{x_}, y{y_}, z{z_}, w{w_} {}
    constexpr Vector(Vector<T, 3> xyz, T w_) noexcept : x{xyz.x}, y{xyz.y}, z{xyz.z}, w{w_} {}
    constexpr Vector(Vector<T, 2> xy, T z_, T w_) noexcept : x{xy.x}, y{xy.y}, z{z_}, w{w_} {}
    constexpr Vector(Vector<T, 2> xy, Vector<T, 2> zw) noexcept : x{xy.x}, y{xy.y}, z{zw.x}, w{zw.y} {}
    template <typename U>
    constexpr explicit Vector(Vector<U, 4> v) noexcept
        : x{static_cast<T>(v.x)}, y{static_cast<T>(v.y)}, z{static_cast<T>(v.z)}, w{static_cast<T>(v.w)} {}
    constexpr T &operator[](size_t i) noexcept { return (&x)[i]; }
    constexpr const T &operator[](size_t i) const noexcept { return (&x)[i]; }
    constexpr Vector<T, 2> xy() const noexcept { return {x, y}; }
    constexpr Vector<T, 2> zw() const noexcept { return {z, w}; }
    constexpr Vector<T, 3> xyz() const noexcept { return {x, y, z}; }
};

using float2 = Vector<float, 2>;
using float3 = Vector<float, 3>;
using float4 = Vector<float, 4>;
using int2 = Vector<int, 2>;
using int3 = Vector<int, 3>;
using int4 = Vector<int, 4>;
using uint2 = Vector<uint, 2>;
using uint3 = Vector<uint, 3>;
using uint4 = Vector<uint, 4>;
using bool2 = Vector<bool, 2>;
using bool3 = Vector<bool, 3>;
using bool4 = Vector<bool, 4>;
using ulong2 = Vector<ulong, 2>;
using double2 = Vector<double, 2>;
using double3 = Vector<double, 3>;
using double4 = Vector<double, 4>;

// Compile-time guards for the layout: an added member or a changed alignment formula stops the
// build here instead of silently moving the offsets in records that contain vectors.
static_assert(sizeof(float2) == 8 && alignof(float2) == 8);
static_assert(sizeof(float3) == 16 && alignof(float3) == 16);
static_assert(sizeof(float4) == 16 && alignof(float4) == 16);
static_assert(sizeof(uint3) == 16 && sizeof(int2) == 8);
// Alignment scales with the element: bool3 takes 1 * 4 = 4 bytes and ulong2 takes 8 * 2 = 16.
static_assert(sizeof(bool3) == 4 && sizeof(ulong2) == 16);

template <typename T>
struct is_vector : std::false_type {};
template <typename T, size_t N>
struct is_vector<Vector<T, N>> : std::true_type {};
// Strips const and references first, so a type deduced as const float3 & still counts as a vector.
template <typename T>
constexpr bool is_vector_v = is_vector<std::remove_cvref_t<T>>::value;

// ---- element-wise application -------------------------------------------------

namespace internal {
// Applies f to each element. R is whatever f returns, so a predicate over a float3 produces a
// bool3 without a separate helper.
template <typename T, size_t N, typename F>
constexpr auto map(const Vector<T, N> &a, F &&f) noexcept {
    using R = std::invoke_result_t<F, T>;
    // These branches have to be if constexpr: the ones not taken are discarded, whereas a plain if
    // would also compile a.z for a 2-vector, which has no such member.
    if constexpr (N == 2) return Vector<R, 2>{f(a.x), f(a.y)};
    else if constexpr (N == 3) return Vector<R, 3>{f(a.x), f(a.y), f(a.z)};
    else return Vector<R, 4>{f(a.x), f(a.y), f(a.z), f(a.w)};
}
// The operands may differ in element type but not in size, because N is deduced from both and has
// to agree.
template <typename T, typename U, size_t N, typename F>
constexpr auto map2(const Vector<T, N> &a, const Vector<U, N> &b, F &&f) noexcept {
    using R = std::invoke_result_t<F, T, U>;
    if constexpr (N == 2) return Vector<R, 2>{f(a.x, b.x), f(a.y, b.y)};
    else if constexpr (N == 3) return Vector<R, 3>{f(a.x, b.x), f(a.y, b.y), f(a.z, b.z)};
    else return Vector<R, 4>{f(a.x, b.x), f(a.y, b.y), f(a.z, b.z), f(a.w, b.w)};
}
// Three-operand form for functions that combine matching elements of a, b and c; unlike map2 it
// wants one element type for all of them.
template <typename T, size_t N, typename F>
constexpr auto map3(const Vector<T, N> &a, const Vector<T, N> &b, const Vector<T, N> &c, F &&f) noexcept {
    using R = std::invoke_result_t<F, T, T, T>;
    if constexpr (N == 2) return Vector<R, 2>{f(a.x, b.x, c.x), f(a.y, b.y, c.y)};
    else if constexpr (N == 3) return Vector<R, 3>{f(a.x, b.x, c.x), f(a.y, b.y, c.y), f(a.z, b.z, c.z)};
    else return Vector<R, 4>{f(a.x, b.x, c.x), f(a.y, b.y, c.y), f(a.z, b.z, c.z), f(a.w, b.w, c.w)};
}
} // namespace internal

// ---- operators ------------------------------------------------------------------

#define ORVANE_VECTOR_BINARY_OP(op)                                                                    \
    template <typename T, size_t N>                                                                    \
    constexpr Vector<T, N> operator op(const Vector<T, N> &a, const Vector<T, N> &b) noexcept {        \
        return internal::map2(a, b, [](T l, T r) { return static_cast<T>(l op r); });                   \
    }                                                                                                  \
    template <typename T, size_t N, typename S, std::enable_if_t<std::is_arithmetic_v<S>, int> = 0>    \
    constexpr Vector<T, N> operator op(const Vector<T, N> &a, S s) noexcept {                          \
        return a op Vector<T, N>{static_cast<T>(s)};                                                   \
    }                                                                                                  \
    template <typename T, size_t N, typename S, std::enable_if_t<std::is_arithmetic_v<S>, int> = 0>    \
    constexpr Vector<T, N> operator op(S s, const Vector<T, N> &a) noexcept {                          \
        return Vector<T, N>{static_cast<T>(s)} op a;                                                   \
    }                                                                                                  \
    template <typename T, size_t N, typename S>                                                        \
    constexpr Vector<T, N> &operator op##=(Vector<T, N> & a, const S & b) noexcept {                   \
        a = a op b;                                                                                    \
        return a;                                                                                      \
    }

// A scalar operand is cast to T before the operation, not after it: int2{4, 6} * 0.5f multiplies
// by 0 and gives {0, 0}, so convert the vector to float first to scale by a fraction. Results are
// cast back to T because elements narrower than int are promoted in arithmetic. Two vector
// operands must share T, so float2 + int2 finds no operator. The remainder, bitwise and shift
// operators are declared for every T but fail to compile when used on float elements.
ORVANE_VECTOR_BINARY_OP(+)
ORVANE_VECTOR_BINARY_OP(-)
ORVANE_VECTOR_BINARY_OP(*)
ORVANE_VECTOR_BINARY_OP(/)
ORVANE_VECTOR_BINARY_OP(%)
ORVANE_VECTOR_BINARY_OP(&)
ORVANE_VECTOR_BINARY_OP(|)
ORVANE_VECTOR_BINARY_OP(^)
ORVANE_VECTOR_BINARY_OP(<<)
ORVANE_VECTOR_BINARY_OP(>>)
#undef ORVANE_VECTOR_BINARY_OP

// Comparisons are element-wise, as in shading languages; use all()/any().
#define ORVANE_VECTOR_COMPARE_OP(op)                                                                   \
    template <typename T, size_t N>                                                                    \
    constexpr Vector<bool, N> operator op(const Vector<T, N> &a, const Vector<T, N> &b) noexcept {     \
        return internal::map2(a, b, [](T l, T r) { return l op r; });                                    \
    }                                                                                                  \
    template <typename T, size_t N, typename S, std::enable_if_t<std::is_arithmetic_v<S>, int> = 0>    \
    constexpr Vector<bool, N> operator op(const Vector<T, N> &a, S s) noexcept {                       \
        return a op Vector<T, N>{static_cast<T>(s)};                                                   \
    }                                                                                                  \
    template <typename T, size_t N, typename S, std::enable_if_t<std::is_arithmetic_v<S>, int> = 0>    \
    constexpr Vector<bool, N> operator op(S s, const Vector<T, N> &a) noexcept {                       \
        return Vector<T, N>{static_cast<T>(s)} op a;                                                   \
    }

ORVANE_VECTOR_COMPARE_OP(==)
ORVANE_VECTOR_COMPARE_OP(!=)
ORVANE_VECTOR_COMPARE_OP(<)
ORVANE_VECTOR_COMPARE_OP(<=)
ORVANE_VECTOR_COMPARE_OP(>)
ORVANE_VECTOR_COMPARE_OP(>=)
#undef ORVANE_VECTOR_COMPARE_OP

template <size_t N>
constexpr Vector<bool, N> operator&&(const Vector<bool, N> &a, const Vector<bool, N> &b) noexcept {
    // Both operands are computed before this runs. Unlike the built-in operator there is no
    // short-circuit, so the left side cannot guard an expression on the right.
    return internal::map2(a, b, [](bool l, bool r) { return l && r; });
}
template <size_t N>
constexpr Vector<bool, N> operator||(const Vector<bool, N> &a, const Vector<bool, N> &b) noexcept {
    // As with && above, the right operand is evaluated even when the left one is already true in
    // each element.
    return internal::map2(a, b, [](bool l, bool r) { return l || r; });
}
template <size_t N>
constexpr Vector<bool, N> operator!(const Vector<bool, N> &a) noexcept {
    return internal::map(a, [](bool v) { return !v; });
}
template <typename T, size_t N>
constexpr Vector<T, N> operator-(const Vector<T, N> &a) noexcept {
    // The cast undoes integer promotion. Unsigned elements wrap: uint2{1, 0} becomes {4294967295,
    // 0}.
    return internal::map(a, [](T v) { return static_cast<T>(-v); });
}
template <typename T, size_t N>
constexpr Vector<T, N> operator+(const Vector<T, N> &a) noexcept { return a; }
// Restricted to integral elements, so ~ on a float vector is rejected at the call and not inside
// the lambda.
template <typename T, size_t N, std::enable_if_t<std::is_integral_v<T>, int> = 0>
constexpr Vector<T, N> operator~(const Vector<T, N> &a) noexcept {
    return internal::map(a, [](T v) { return static_cast<T>(~v); });
}

// ---- boolean reductions ----------------------------------------------------------

template <size_t N>
constexpr bool all(const Vector<bool, N> &v) noexcept {
    // Starts from true, the neutral value for &&. With {true, false, true}, r turns false at index
    // 1 and v[2] is no longer read.
    bool r = true;
    for (size_t i = 0; i < N; ++i) r = r && v[i];
    return r;
}
template <size_t N>
constexpr bool any(const Vector<bool, N> &v) noexcept {
    // Starts from false, the neutral value for ||, and stops reading elements once one is true.
    bool r = false;
    for (size_t i = 0; i < N; ++i) r = r || v[i];
    return r;
}
// Not the opposite of all(): for {true, false} both all() and none() are false.
template <size_t N>
constexpr bool none(const Vector<bool, N> &v) noexcept { return !any(v); }
// The scalar overloads let a template write all(a < b) whether a and b are vectors or plain
// numbers.
constexpr bool all(bool b) noexcept { return b; }
constexpr bool any(bool b) noexcept { return b; }
constexpr bool none(bool b) noexcept { return !b; }

// ---- constructors of the shading-language style ----------------------------------

#define ORVANE_MAKE_VECTOR(T, name)                                                                        \
    constexpr Vector<T, 2> make_##name##2(T s = T{}) noexcept { return Vector<T, 2>{s}; }                  \
    constexpr Vector<T, 2> make_##name##2(T x, T y) noexcept { return {x, y}; }                            \
    template <typename U, size_t M>                                                                        \
    constexpr Vector<T, 2> make_##name##2(const Vector<U, M> &v) noexcept {                                \
        return {static_cast<T>(v.x), static_cast<T>(v.y)};                                                 \
    }                                                                                                      \
    constexpr Vector<T, 3> make_##name##3(T s = T{}) noexcept { return Vector<T, 3>{s}; }                  \
    constexpr Vector<T, 3> make_##name##3(T x, T y, T z) noexcept { return {x, y, z}; }                    \
    constexpr Vector<T, 3> make_##name##3(Vector<T, 2> xy, T z) noexcept { return {xy, z}; }               \
    constexpr Vector<T, 3> make_##name##3(T x, Vector<T, 2> yz) noexcept { return {x, yz.x, yz.y}; }       \
    template <typename U, size_t M, std::enable_if_t<(M >= 3), int> = 0>                                   \
    constexpr Vector<T, 3> make_##name##3(const Vector<U, M> &v) noexcept {                                \
        return {static_cast<T>(v.x), static_cast<T>(v.y), static_cast<T>(v.z)};                            \
    }                                                                                                      \
    constexpr Vector<T, 4> make_##name##4(T s = T{}) noexcept { return Vector<T, 4>{s}; }                  \
    constexpr Vector<T, 4> make_##name##4(T x, T y, T z, T w) noexcept { return {x, y, z, w}; }            \
    constexpr Vector<T, 4> make_##name##4(Vector<T, 3> xyz, T w) noexcept { return {xyz, w}; }             \
    constexpr Vector<T, 4> make_##name##4(Vector<T, 2> xy, T z, T w) noexcept { return {xy, z, w}; }       \
    constexpr Vector<T, 4> make_##name##4(Vector<T, 2> xy, Vector<T, 2> zw) noexcept { return {xy, zw}; }  \
    constexpr Vector<T, 4> make_##name##4(T x, Vector<T, 3> yzw) noexcept { return {x, yzw.x, yzw.y, yzw.z}; } \
    template <typename U>                                                                                  \
    constexpr Vector<T, 4> make_##name##4(const Vector<U, 4> &v) noexcept { return Vector<T, 4>{v}; }

// One scalar fills each element, and no argument gives zeros. Passing a larger vector keeps its
// leading elements: make_int2 of the float3 {1.5, 2.5, 3} is {1, 2}. A 3-vector cannot be made
// from a 2-vector alone, nor a 4-vector from a 3-vector; the missing elements must be passed.
// make_ulong2 below differs: its second argument defaults to 0, so make_ulong2(5) is {5, 0} while
// make_uint2(5) is {5, 5}.
ORVANE_MAKE_VECTOR(float, float)
ORVANE_MAKE_VECTOR(int, int)
ORVANE_MAKE_VECTOR(uint, uint)
ORVANE_MAKE_VECTOR(bool, bool)
ORVANE_MAKE_VECTOR(double, double)
#undef ORVANE_MAKE_VECTOR
constexpr ulong2 make_ulong2(ulong x = 0, ulong y = 0) noexcept { return {x, y}; }

} // namespace orvane::compute

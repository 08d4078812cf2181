/*
 * Keeps N components in a plain array, zero by default, with unchecked indexing and exact
 * comparison.
 */
#pragma once
// Gf's small fixed vectors (one template behind the named types).

#include <cmath>
#include <cstddef>

// Tag is not used in the body; it gives each named type a base class of its own, even where T and
// N agree.
template <class T, int N, class Tag>
class GfVecN {
public:
    GfVecN() = default;
    // Takes part in overload resolution only when exactly N values are given; each is cast to T.
    template <class... A, class = std::enable_if_t<sizeof...(A) == N>>
    GfVecN(A... values) : v{static_cast<T>(values)...} {}
    explicit GfVecN(const T *values) {
        for (int i = 0; i < N; ++i) v[i] = values[i];
    }
    T &operator[](size_t i) { return v[i]; }
    const T &operator[](size_t i) const { return v[i]; }
    const T *data() const { return v; }
    T *data() { return v; }
    friend bool operator==(const GfVecN &a, const GfVecN &b) {
        for (int i = 0; i < N; ++i)
            if (a.v[i] != b.v[i]) return false;
        return true;
    }
    friend bool operator!=(const GfVecN &a, const GfVecN &b) { return !(a == b); }
    // Squares are summed in double whatever T is, so large int components do not overflow; (3, 4)
    // gives 5.
    double GetLength() const {
        double s = 0.0;
        for (int i = 0; i < N; ++i) s += double(v[i]) * double(v[i]);
        return std::sqrt(s);
    }

private:
    T v[N]{};
};

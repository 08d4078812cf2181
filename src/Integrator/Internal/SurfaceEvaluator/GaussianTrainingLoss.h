#pragma once
// The training losses of the two evaluators that guide with four isotropic
// 3-D Gaussians, and their gradients derived by hand (no automatic
// differentiation here). Templated on the number type so tests check them
// against central differences in double precision; kernels use float.
//
// Both turn trained values into a mixture the same way the evaluators do:
// standard deviation sigma = max(s^2, 1e-6) of a trained s (a component
// never collapses to a point), weights the clamped softmax of four logits.
//
// Focal (20 values: per component the centre's x, y, z and s, then four
// logits), for a vertex at `pos` whose path left in direction `wi`:
//   L = scale (-r) log(1e-5 + sum_g w_g p_g(wi)),
// with p_g the density over directions from pos toward points drawn from
// component g (Gaussian3DDirectional.h, with erfc). The 1e-5 keeps the log
// finite where the mixture has no density.
//
// Polynomial (164 values: per component ten coefficients of each of the
// centre's x, y, z and of s, quadratics of pos, then four logits), for the
// point `target` that the vertex's segment reached:
//   L = scale (-r) log(sum_g w_g N(target; mu_g(pos), sigma_g(pos)^2)),
// the log taken in log-sum-exp form so that it stays finite wherever the
// density underflows.

#include <algorithm>
#include <cmath>

namespace orvane::gaussian_training {

template <typename T>
struct Softmax4 {
    T w[4];
    T slope[4]; // 1 inside the logit clamp, 0 outside
};

template <typename T>
inline Softmax4<T> ClampedSoftmax4(const T *logits) noexcept {
    Softmax4<T> s;
    T m = T(-1e10f), sum = T(0);
    for (int g = 0; g < 4; ++g) {
        s.slope[g] = (logits[g] >= T(-30) && logits[g] <= T(30)) ? T(1) : T(0);
        s.w[g] = std::clamp(logits[g], T(-30), T(30));
        if (m < s.w[g]) m = s.w[g];
    }
    for (int g = 0; g < 4; ++g) {
        s.w[g] = std::exp(s.w[g] - m);
        sum += s.w[g];
    }
    for (int g = 0; g < 4; ++g) s.w[g] /= sum;
    return s;
}

// sigma = max(s^2, 1e-6) and d sigma / d s.
template <typename T>
inline void SigmaOf(T s, T &sigma, T &slope) noexcept {
    const T s2 = s * s;
    sigma = std::max(s2, T(1e-6f));
    slope = s2 > T(1e-6f) ? T(2) * s : T(0);
}

// Directional density of one component with centre m relative to the
// viewpoint, at unit w, and its partials by m (3) and sigma.
template <typename T>
inline T DirectionalDensity(const T *m, T sigma, const T *w, T *dm, T &dsigma) noexcept {
    constexpr T kSqrtHalfPi = T(1.2533141f), kSqrt2 = T(1.4142135f), kTwoPi = T(6.2831855f);
    constexpr T kTwoOverSqrtPi = T(1.1283791670955126);
    const T s2 = sigma * sigma;
    const T b = w[0] * m[0] + w[1] * m[1] + w[2] * m[2];
    const T m2 = m[0] * m[0] + m[1] * m[1] + m[2] * m[2];
    // |m|^2 - b^2 as |w x m|^2, as the kernels' density takes it: the same
    // number, which keeps its precision for a far, narrow lobe.
    const T cx = w[1] * m[2] - w[2] * m[1], cy = w[2] * m[0] - w[0] * m[2], cz = w[0] * m[1] - w[1] * m[0];
    const T P = cx * cx + cy * cy + cz * cz;
    const T ePerp = std::exp(-P / (T(2) * s2));
    const T u = -b / (sigma * kSqrt2);
    const T er = std::erfc(u);
    const T eu = std::exp(-u * u);
    const T Q = s2 + b * b;
    const T along = ePerp * sigma * kSqrtHalfPi * Q * er;
    const T e0 = std::exp(-m2 / (T(2) * s2));
    const T atOrigin = b * s2 * e0;
    const T norm = std::pow(kTwoPi * s2, T(1.5f));
    const T p = (along + atOrigin) / norm;
    if (!(p > T(0))) {
        dm[0] = dm[1] = dm[2] = dsigma = T(0);
        return T(0);
    }
    const T dEr_db = kTwoOverSqrtPi * eu / (sigma * kSqrt2);
    const T dEr_dsigma = -kTwoOverSqrtPi * eu * b / (s2 * kSqrt2);
    const T dAlong_db = along * b / s2 + ePerp * sigma * kSqrtHalfPi * (T(2) * b * er + Q * dEr_db);
    const T dAlong_dm2 = -along / (T(2) * s2);
    const T dAlong_dsigma = kSqrtHalfPi * ePerp *
                            (P / (s2 * sigma) * sigma * Q * er + Q * er + T(2) * s2 * er + sigma * Q * dEr_dsigma);
    const T dOrigin_db = s2 * e0;
    const T dOrigin_dm2 = -atOrigin / (T(2) * s2);
    const T dOrigin_dsigma = b * (T(2) * sigma * e0 + s2 * e0 * m2 / (s2 * sigma));
    const T db = (dAlong_db + dOrigin_db) / norm;
    const T dm2 = (dAlong_dm2 + dOrigin_dm2) / norm;
    for (int a = 0; a < 3; ++a) dm[a] = db * w[a] + dm2 * T(2) * m[a];
    dsigma = (dAlong_dsigma + dOrigin_dsigma) / norm - T(3) * p / sigma;
    return p;
}

// Returns L; with `grad` non-null also writes dL / d param (20 values).
template <typename T>
T FocalLoss(const T *param, const T *pos, const T *wi, T r, T scale, T *grad) noexcept {
    const Softmax4<T> sm = ClampedSoftmax4(param + 16);
    T density = T(0), pd[4], dm[4][3], dsigma[4], sigmaSlope[4];
    for (int g = 0; g < 4; ++g) {
        const T m[3] = {param[4 * g] - pos[0], param[4 * g + 1] - pos[1], param[4 * g + 2] - pos[2]};
        T sigma;
        SigmaOf(param[4 * g + 3], sigma, sigmaSlope[g]);
        pd[g] = DirectionalDensity(m, sigma, wi, dm[g], dsigma[g]);
        density += sm.w[g] * pd[g];
    }
    const T loss = scale * -r * std::log(T(1e-5f) + density);
    if (!grad) return loss;
    const T G = scale * -r / (T(1e-5f) + density);
    for (int g = 0; g < 4; ++g) {
        for (int a = 0; a < 3; ++a) grad[4 * g + a] = G * sm.w[g] * dm[g][a];
        grad[4 * g + 3] = G * sm.w[g] * dsigma[g] * sigmaSlope[g];
        grad[16 + g] = G * sm.w[g] * (pd[g] - density) * sm.slope[g];
    }
    return loss;
}

// The ten monomials of the polynomial's coefficient order (Polynomial.h).
template <typename T>
inline void Basis10(const T *p, T *basis) noexcept {
    const T x = p[0], y = p[1], z = p[2];
    const T b[10] = {T(1), x, y, z, x * x, y * y, z * z, x * y, x * z, y * z};
    for (int k = 0; k < 10; ++k) basis[k] = b[k];
}

// Returns L; with `grad` non-null also writes dL / d param (164 values).
template <typename T>
T PolynomialLoss(const T *param, const T *pos, const T *target, T r, T scale, T *grad) noexcept {
    constexpr T kTwoPi = T(6.2831855f);
    T basis[10];
    Basis10(pos, basis);
    const Softmax4<T> sm = ClampedSoftmax4(param + 160);
    T t[4], diff[4][3], sigma[4], sigmaSlope[4], d2[4];
    T top = T(-1e30f);
    for (int g = 0; g < 4; ++g) {
        T v[4];
        for (int a = 0; a < 4; ++a) {
            v[a] = T(0);
            for (int k = 0; k < 10; ++k) v[a] += param[40 * g + 10 * a + k] * basis[k];
        }
        SigmaOf(v[3], sigma[g], sigmaSlope[g]);
        d2[g] = T(0);
        for (int a = 0; a < 3; ++a) {
            diff[g][a] = target[a] - v[a];
            d2[g] += diff[g][a] * diff[g][a];
        }
        const T s2 = sigma[g] * sigma[g];
        // log of w_g N(target): the softmax's log without its exp.
        t[g] = std::log(sm.w[g]) - d2[g] / (T(2) * s2) - T(1.5f) * std::log(kTwoPi * s2);
        top = std::max(top, t[g]);
    }
    T sum = T(0);
    for (int g = 0; g < 4; ++g) sum += std::exp(t[g] - top);
    const T logDensity = top + std::log(sum);
    const T loss = scale * -r * logDensity;
    if (!grad) return loss;
    const T G = scale * -r;
    for (int g = 0; g < 4; ++g) {
        const T gamma = std::exp(t[g] - logDensity); // the component's share of the density
        const T s2 = sigma[g] * sigma[g];
        for (int a = 0; a < 3; ++a) {
            const T dMu = G * gamma * diff[g][a] / s2;
            for (int k = 0; k < 10; ++k) grad[40 * g + 10 * a + k] = dMu * basis[k];
        }
        const T dSigma = G * gamma * (d2[g] / (s2 * sigma[g]) - T(3) / sigma[g]) * sigmaSlope[g];
        for (int k = 0; k < 10; ++k) grad[40 * g + 30 + k] = dSigma * basis[k];
        grad[160 + g] = G * (gamma - sm.w[g]) * sm.slope[g];
    }
    return loss;
}

} // namespace orvane::gaussian_training

#pragma once
// The loss of one training record of the guided evaluator's grid and its
// gradient with respect to the cell's 64 raw values, derived by hand (no
// automatic differentiation here): the radiance-weighted negative log of the
// cell's eight-lobe NASG mixture at the record's direction,
//   L = -r log(1e-5 + sum_k w_k D_k(v)) + 1e-5 sum_j param_j,
// with w = the clamped softmax of param[56 .. 63] and lobe k decoded from
// param[7k .. 7k + 6] as DecodeNASG does, but without its clamps and
// normalisations: lambda = exp(q5), a = exp(q6), the two axes unit and
// orthogonal by construction. The tangent cosine is clamped to +-0.9999 and
// the poles get no special case, so this is the evaluation path's density
// up to those edges. The 1e-5 inside the log keeps it finite far from
// every lobe; the plain sum adds 1e-5 to every gradient.
//
// Templated on the number type so that tests check the gradient against
// central differences in double precision; kernels use float.

#include <algorithm>
#include <cmath>

namespace orvane::guided_training {

template <typename T>
struct Sigmoid {
    T value;
    T slope; // d value / d x; 0 where the exponent is clamped
};

// nn::sigmoid's arithmetic: the exponent clamped to [-50, 50].
template <typename T>
inline Sigmoid<T> SigmoidOf(T x) noexcept {
    if (x > T(0)) {
        const T s = T(1) / (T(1) + std::exp(-std::min(x, T(50))));
        return {s, x < T(50) ? s * (T(1) - s) : T(0)};
    }
    const T e = std::exp(std::max(x, T(-50)));
    const T s = e / (T(1) + e);
    return {s, x > T(-50) ? s * (T(1) - s) : T(0)};
}

template <typename T>
inline T Dot3(const T *a, const T *b) noexcept {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Returns L; with `grad` non-null also writes dL / d param (64 values).
template <typename T>
T GuidedLoss(const T *param, const T *v, T r, T *grad) noexcept {
    constexpr T kTwoPi = T(6.2831855f);
    T sum = T(0);
    for (int j = 0; j < 64; ++j) sum += param[j];

    // Clamped softmax of the eight logits.
    T w[8], clampSlope[8];
    T m = T(-1e10f);
    for (int k = 0; k < 8; ++k) {
        const T l = param[56 + k];
        clampSlope[k] = (l >= T(-30) && l <= T(30)) ? T(1) : T(0);
        w[k] = std::clamp(l, T(-30), T(30));
        if (m < w[k]) m = w[k];
    }
    T expSum = T(0);
    for (int k = 0; k < 8; ++k) {
        w[k] = std::exp(w[k] - m);
        expSum += w[k];
    }
    for (int k = 0; k < 8; ++k) w[k] = w[k] / expSum;

    struct Lobe {
        T D;
        T dD_dlambda, dD_da, dD_dmu, dD_dxi; // partials of D
        T c, s, cphi, sphi, cpsi, spsi;
        Sigmoid<T> S[5];
        T lambda, a, xiSlope;
    } lobes[8];

    T acc = T(1e-5f);
    for (int k = 0; k < 8; ++k) {
        Lobe &L = lobes[k];
        const T *q = param + 7 * k;
        for (int i = 0; i < 5; ++i) L.S[i] = SigmoidOf(q[i]);
        const auto S = [&](int i) { return T(2) * L.S[i].value - T(1); };
        L.c = S(0);
        L.s = std::sqrt(T(1) - L.c * L.c);
        const T phi = std::atan2(S(2), S(1));
        const T psi = std::atan2(S(3), S(4));
        L.cphi = std::cos(phi);
        L.sphi = std::sin(phi);
        L.cpsi = std::cos(psi);
        L.spsi = std::sin(psi);
        const T z[3] = {L.s * L.cphi, L.c, L.s * L.sphi};
        const T x[3] = {L.c * L.cphi * L.cpsi - L.sphi * L.spsi, -L.s * L.cpsi,
                        L.c * L.sphi * L.cpsi + L.cphi * L.spsi};
        L.lambda = std::exp(q[5]);
        L.a = std::exp(q[6]);
        const T xiRaw = Dot3(v, x);
        L.xiSlope = (xiRaw >= T(-0.9999f) && xiRaw <= T(0.9999f)) ? T(1) : T(0);
        const T xi = std::clamp(xiRaw, T(-0.9999f), T(0.9999f));
        const T mu = Dot3(v, z);
        const T e2 = std::exp(T(-2) * L.lambda);
        const T sqrtA = std::sqrt(T(1) + L.a);
        const T K = kTwoPi * (T(1) - e2) / (L.lambda * sqrtA);
        const T h = (mu + T(1)) * T(0.5);
        const T om = T(1) - mu * mu;
        const T e = L.a * xi * xi / om;
        const T hp1 = std::pow(h, T(1) + e);
        const T he = std::pow(h, e);
        L.D = std::exp(T(2) * L.lambda * (hp1 - T(1))) * he / K;
        acc += w[k] * L.D;
        if (!grad) continue;
        // log D = 2 lambda (h^(1+e) - 1) + e log h - log K.
        const T logH = std::log(h);
        const T dlogK_dlambda = T(2) * e2 / (T(1) - e2) - T(1) / L.lambda;
        const T dD_de = L.D * logH * (T(2) * L.lambda * hp1 + T(1));
        const T dD_dh = L.D * (T(2) * L.lambda * (T(1) + e) * he + e / h);
        L.dD_dlambda = L.D * (T(2) * (hp1 - T(1)) - dlogK_dlambda);
        L.dD_da = L.D * T(0.5) / (T(1) + L.a) + dD_de * xi * xi / om;
        L.dD_dmu = dD_dh * T(0.5) + dD_de * L.a * xi * xi * T(2) * mu / (om * om);
        L.dD_dxi = dD_de * T(2) * L.a * xi / om * L.xiSlope;
    }
    const T loss = -r * std::log(acc) + T(1e-5f) * sum;
    if (!grad) return loss;

    const T G = -r / acc; // dL / d acc
    T mixture = T(0);
    for (int k = 0; k < 8; ++k) mixture += w[k] * lobes[k].D;
    for (int j = 0; j < 64; ++j) grad[j] = T(1e-5f);
    for (int k = 0; k < 8; ++k) grad[56 + k] += G * w[k] * (lobes[k].D - mixture) * clampSlope[k];

    for (int k = 0; k < 8; ++k) {
        const Lobe &L = lobes[k];
        const T gD = G * w[k];
        T *g = grad + 7 * k;
        g[5] += gD * L.dD_dlambda * L.lambda;
        g[6] += gD * L.dD_da * L.a;
        const T gmu = gD * L.dD_dmu, gxi = gD * L.dD_dxi;
        // mu = v . z, xi = v . x with z, x functions of c, phi, psi.
        const T gz[3] = {gmu * v[0], gmu * v[1], gmu * v[2]};
        const T gx[3] = {gxi * v[0], gxi * v[1], gxi * v[2]};
        const T ds = -L.c / L.s;
        const T dz_dc[3] = {ds * L.cphi, T(1), ds * L.sphi};
        const T dz_dphi[3] = {-L.s * L.sphi, T(0), L.s * L.cphi};
        const T dx_dc[3] = {L.cphi * L.cpsi, -ds * L.cpsi, L.sphi * L.cpsi};
        const T dx_dphi[3] = {-L.c * L.sphi * L.cpsi - L.cphi * L.spsi, T(0),
                              L.c * L.cphi * L.cpsi - L.sphi * L.spsi};
        const T dx_dpsi[3] = {-L.c * L.cphi * L.spsi - L.sphi * L.cpsi, L.s * L.spsi,
                              -L.c * L.sphi * L.spsi + L.cphi * L.cpsi};
        const T gc = Dot3(gz, dz_dc) + Dot3(gx, dx_dc);
        const T gphi = Dot3(gz, dz_dphi) + Dot3(gx, dx_dphi);
        const T gpsi = Dot3(gx, dx_dpsi);
        const auto S = [&](int i) { return T(2) * L.S[i].value - T(1); };
        const auto dS = [&](int i) { return T(2) * L.S[i].slope; };
        // phi = atan2(S2, S1), psi = atan2(S3, S4).
        const T r12 = S(1) * S(1) + S(2) * S(2);
        const T r34 = S(3) * S(3) + S(4) * S(4);
        g[0] += gc * dS(0);
        g[1] += -gphi * S(2) / r12 * dS(1);
        g[2] += gphi * S(1) / r12 * dS(2);
        g[3] += gpsi * S(4) / r34 * dS(3);
        g[4] += -gpsi * S(3) / r34 * dS(4);
    }
    return loss;
}

} // namespace orvane::guided_training

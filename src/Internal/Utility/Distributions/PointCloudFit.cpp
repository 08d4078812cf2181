/*
 * Fits one Gaussian to a set of points by taking their mean and the eigen-decomposition of their
 * covariance. A first pass over the points gives the mean, a second the covariance about it, which
 * Jacobi then diagonalises in place. Its diagonal and the matching rows are sorted together into
 * the scale and axes of the result. No state is kept between calls.
 */
#include "Internal/Utility/Distributions/PointCloudFit.h"

#include <algorithm>
#include <cmath>

namespace orvane {

using namespace compute;

namespace {

// The eigen-decomposition of a symmetric 3 x 3 matrix by the classical
// Jacobi method: at most 20 rotations, each zeroing the largest
// off-diagonal entry; rows of e are the eigenvector estimates.
void Jacobi(float a[3][3], float3 e[3]) {
    e[0] = float3{1.0f, 0.0f, 0.0f};
    e[1] = float3{0.0f, 1.0f, 0.0f};
    e[2] = float3{0.0f, 0.0f, 1.0f};
    for (int rotation = 0; rotation < 20; ++rotation) {
        int p = 0, q = 1;
        if (std::abs(a[1][2]) > std::abs(a[0][1]) && std::abs(a[1][2]) > std::abs(a[0][2])) {
            p = 1;
            q = 2;
        } else if (std::abs(a[0][2]) > std::abs(a[0][1])) {
            p = 0;
            q = 2;
        }
        const float apq = a[p][q];
        // An entry this small counts as zero; stopping here also keeps the division by apq below
        // defined.
        if (std::abs(apq) < 1e-10f) break;
        const float theta = (a[q][q] - a[p][p]) / (2.0f * apq);
        // The smaller root of t^2 + 2 theta t - 1 = 0, so the rotation is at most 45 degrees. With
        // both diagonal entries 2 and apq 1, theta is 0, t is 1, and the diagonal becomes 1 and 3.
        const float t = (theta >= 0.0f ? 1.0f : -1.0f) / (std::abs(theta) + std::sqrt(theta * theta + 1.0f));
        const float c = 1.0f / std::sqrt(t * t + 1.0f), s = t * c;
        const float app = a[p][p], aqq = a[q][q];
        a[p][p] = c * c * app - 2.0f * c * s * apq + s * s * aqq;
        a[q][q] = s * s * app + 2.0f * c * s * apq + c * c * aqq;
        a[p][q] = a[q][p] = 0.0f;
        // The remaining index, as the three sum to 3: p = 0 and q = 2 leave 1.
        const int r = 3 - p - q;
        const float arp = a[r][p], arq = a[r][q];
        a[r][p] = a[p][r] = c * arp - s * arq;
        a[r][q] = a[q][r] = s * arp + c * arq;
        // Both old rows are copied first, since each new row mixes the two.
        const float3 ep = e[p], eq = e[q];
        e[p] = c * ep - s * eq;
        e[q] = s * ep + c * eq;
    }
}

} // namespace

AnisotropicG3D FitG3DFromPointCloud(const float3 *points, uint32_t count) {
    AnisotropicG3D g{};
    if (count == 0u || points == nullptr) {
        g.scale = float3{0.001f, 0.001f, 0.001f};
        g.u = float3{1.0f, 0.0f, 0.0f};
        g.v = float3{0.0f, 1.0f, 0.0f};
        return g;
    }
    float3 sum{0.0f, 0.0f, 0.0f};
    for (uint32_t i = 0; i < count; ++i) sum = sum + points[i];
    const float3 mean = sum / static_cast<float>(count);
    // Products of the deviations summed in double precision: the population
    // covariance.
    double xx = 0, xy = 0, xz = 0, yy = 0, yz = 0, zz = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const float3 d = points[i] - mean;
        xx += d.x * d.x;
        xy += d.x * d.y;
        xz += d.x * d.z;
        yy += d.y * d.y;
        yz += d.y * d.z;
        zz += d.z * d.z;
    }
    const double inv = 1.0 / static_cast<double>(count);
    float a[3][3] = {{static_cast<float>(xx * inv), static_cast<float>(xy * inv), static_cast<float>(xz * inv)},
                     {static_cast<float>(xy * inv), static_cast<float>(yy * inv), static_cast<float>(yz * inv)},
                     {static_cast<float>(xz * inv), static_cast<float>(yz * inv), static_cast<float>(zz * inv)}};
    float3 e[3];
    Jacobi(a, e);
    // Indices are sorted rather than values, so each eigenvalue stays paired with its eigenvector.
    int order[3] = {0, 1, 2};
    // Largest first; equal eigenvalues keep their order.
    std::stable_sort(order, order + 3, [&a](int i, int j) { return a[i][i] > a[j][j]; });
    float lambda[3];
    float3 axis[3];
    for (int k = 0; k < 3; ++k) {
        // Flat or coincident points give eigenvalues of zero, or slightly negative by rounding;
        // the floor keeps the scale positive.
        lambda[k] = std::max(a[order[k]][order[k]], 1e-12f);
        axis[k] = normalize(e[order[k]]);
    }
    g.mu = mean;
    g.scale = float3{lambda[0], lambda[1], lambda[2]};
    g.u = axis[0];
    g.v = axis[1];
    return g;
}

} // namespace orvane

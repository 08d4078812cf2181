#include "Internal/Utility/Distributions/Distribution2D.h"

#include "Internal/Logger.h"

#include <algorithm>
#include <cmath>

namespace orvane {

std::shared_ptr<const Distribution2D> Distribution2D::Create(const std::vector<float> &weights, uint32_t width,
                                                             uint32_t height, const std::string &name) {
    if (width == 0u || height == 0u || weights.size() != static_cast<size_t>(width) * height) {
        logger::error("distribution '{}': {} weights do not fill a {}x{} image", name, weights.size(), width, height);
        return nullptr;
    }
    double total = 0.0;
    for (const float w : weights) {
        if (!(w >= 0.0f) || !std::isfinite(w)) {
            logger::error("distribution '{}': weights must be finite and non-negative", name);
            return nullptr;
        }
        total += w;
    }
    if (!(total > 0.0)) {
        logger::error("distribution '{}': every weight is zero", name);
        return nullptr;
    }
    std::shared_ptr<Distribution2D> d(new Distribution2D());
    d->width = width;
    d->height = height;
    const double mean = total / static_cast<double>(weights.size());
    d->density.resize(weights.size());
    for (size_t i = 0; i < weights.size(); ++i) d->density[i] = static_cast<float>(weights[i] / mean);
    d->marginalCdf.assign(height + 1u, 0.0f);
    d->rowDensity.assign(height, 0.0f);
    d->rowCdf.assign(static_cast<size_t>(width + 1u) * height, 0.0f);
    double acc = 0.0;
    for (uint32_t j = 0; j < height; ++j) {
        double row = 0.0;
        for (uint32_t i = 0; i < width; ++i) row += weights[static_cast<size_t>(j) * width + i];
        d->rowDensity[j] = static_cast<float>(row / width / mean);
        float *cdf = &d->rowCdf[static_cast<size_t>(j) * (width + 1u)];
        double c = 0.0;
        for (uint32_t i = 0; i < width; ++i) {
            c += weights[static_cast<size_t>(j) * width + i];
            cdf[i + 1u] = row > 0.0 ? static_cast<float>(c / row) : static_cast<float>(i + 1u) / width;
        }
        cdf[width] = 1.0f;
        acc += row;
        d->marginalCdf[j + 1u] = static_cast<float>(acc / total);
    }
    d->marginalCdf[height] = 1.0f;
    return d;
}

uint32_t Distribution2D::FindCell(const float *cdf, uint32_t n, float x) noexcept {
    // The last i with cdf[i] <= x, never a cell of zero width.
    const float *it = std::upper_bound(cdf, cdf + n + 1u, x);
    uint32_t i = static_cast<uint32_t>(std::max<ptrdiff_t>(it - cdf - 1, 0));
    return std::min(i, n - 1u);
}

float Distribution2D::Pdf(const compute::float2 &uv) const noexcept {
    if (width == 0u) return 0.0f;
    const uint32_t i = std::min(static_cast<uint32_t>(std::clamp(uv.x, 0.0f, 1.0f) * width), width - 1u);
    const uint32_t j = std::min(static_cast<uint32_t>(std::clamp(uv.y, 0.0f, 1.0f) * height), height - 1u);
    return density[static_cast<size_t>(j) * width + i];
}

void Distribution2D::Sample(const compute::float2 &u, compute::float2 &uv, float &pdf) const noexcept {
    if (width == 0u) {
        uv = compute::float2{0.0f, 0.0f};
        pdf = 0.0f;
        return;
    }
    const uint32_t j = FindCell(marginalCdf.data(), height, u.y);
    const float m0 = marginalCdf[j], m1 = marginalCdf[j + 1u];
    const float dv = m1 > m0 ? (u.y - m0) / (m1 - m0) : 0.5f;
    const float *cdf = &rowCdf[static_cast<size_t>(j) * (width + 1u)];
    const uint32_t i = FindCell(cdf, width, u.x);
    const float c0 = cdf[i], c1 = cdf[i + 1u];
    const float du = c1 > c0 ? (u.x - c0) / (c1 - c0) : 0.5f;
    // Keep the point inside its cell, so that Pdf finds the same cell.
    float x = (static_cast<float>(i) + std::clamp(du, 0.0f, 1.0f)) / static_cast<float>(width);
    float y = (static_cast<float>(j) + std::clamp(dv, 0.0f, 1.0f)) / static_cast<float>(height);
    while (x > 0.0f && std::min(static_cast<uint32_t>(x * width), width - 1u) > i) x = std::nextafter(x, 0.0f);
    while (y > 0.0f && std::min(static_cast<uint32_t>(y * height), height - 1u) > j) y = std::nextafter(y, 0.0f);
    uv = compute::float2{x, y};
    pdf = density[static_cast<size_t>(j) * width + i];
}

} // namespace orvane

#pragma once
// A piecewise-constant distribution over the unit square, built on the host
// from an image of non-negative weights (width columns along u, height rows
// along v, row-major) and read by kernel code: a marginal distribution over
// the rows and one conditional distribution over the columns of each row.
// Densities are per unit area of the square; cell (i, j) has density
// weight(i, j) / mean weight.
//
// An image whose weights are all zero (or that holds a negative or
// non-finite weight) cannot be built: Create returns null and logs why.

#include <orvane/compute/Math.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orvane {

class Distribution2D {
public:
    static std::shared_ptr<const Distribution2D> Create(const std::vector<float> &weights, uint32_t width,
                                                        uint32_t height, const std::string &name);

    uint32_t Width() const noexcept { return width; }
    uint32_t Height() const noexcept { return height; }

    // Density at a point of [0, 1]^2 (points outside are clamped to it).
    float Pdf(const compute::float2 &uv) const noexcept;
    // Maps a uniform sample of [0, 1)^2 to a point of the square and writes
    // its density, the value Pdf gives for that point.
    void Sample(const compute::float2 &u, compute::float2 &uv, float &pdf) const noexcept;

private:
    Distribution2D() = default;
    // Index of the cell of cdf[0..n] (n + 1 entries, cdf[n] = 1) holding x.
    static uint32_t FindCell(const float *cdf, uint32_t n, float x) noexcept;

    uint32_t width = 0, height = 0;
    std::vector<float> density;     // per cell, width * height
    std::vector<float> marginalCdf; // height + 1
    std::vector<float> rowDensity;  // marginal density of each row
    std::vector<float> rowCdf;      // (width + 1) per row
};

} // namespace orvane

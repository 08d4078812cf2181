#pragma once
// A piecewise-constant distribution over the unit square, proportional to a
// grid of W x H non-negative weights (row-major: entry y * W + x is column x
// of row y), sampled and evaluated by kernels in constant time.
//
// The host turns the weights into alias tables (AliasTable.h): one per row
// for the column given the row, and one over the row sums for the row. All
// of them live in one float4 image of (W + 1) x H texels, an AliasEntry per
// texel copied byte for byte: texel (x, y), x < W, is row y's entry for
// column x; texel (W, y) the marginal entry of row y. Kernels reach the
// image through a bindless slot and read the grid's size from the image.
// The slot must be bound with point filtering and clamp to edge; the view
// reads whole texels, which is what such a binding gives at texel centres.
//
// Densities are per unit area of the square: a cell of weight share m has
// density m * W * H. A row whose weights sum to zero gets a uniform table
// of columns: its zero marginal mass keeps its density 0, and Sample
// reaches it only with that mass. A grid whose weights are all zero is
// uniform (density 1). Weights that are negative or not finite count as 0.
// Sample and Pdf agree at every point Sample returns and never give NaN.
//
// Sample turns its two numbers into two private random streams (rng_init),
// so the result is a fixed function of u but stratification of u does not
// carry over into the point.
//
// Create keeps the host checks of the dome's importance images: it refuses
// (null, logged) an image whose weights are all zero, negative or not
// finite, and owns the image it builds.

#include "Internal/Utility/Distributions/AliasTable.h"
#include "Internal/Utility/KernelConversion.h"
#include "Internal/Utility/Random.h"

#include <orvane/compute/BindlessArray.h>
#include <orvane/compute/Image.h>
#include <orvane/compute/Math.h>
#include <orvane/compute/Stream.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace orvane {

namespace compute {
class Device;
}

class Distribution2D {
public:
    // ---- host side ----
    // A (width + 1) x height float4 image holding the tables of the
    // weights; an empty image (logged) when the weights do not fill the
    // grid or the grid is empty. The caller owns the image and places it in
    // its bindless array (point filtering, clamp to edge).
    static compute::Image<float> BuildDistribution2D(const compute::Device &device, compute::Stream &stream,
                                                     std::span<const uint32_t> weights, uint32_t width,
                                                     uint32_t height);
    static compute::Image<float> BuildDistribution2D(const compute::Device &device, compute::Stream &stream,
                                                     std::span<const float> weights, uint32_t width,
                                                     uint32_t height);
    // Rebuilds the tables of an image made for the same grid size from new
    // weights and returns once they are uploaded. An image of another size,
    // or weights that do not fill the grid, are refused (logged, false) and
    // the image is left as it was.
    static bool UpdateDistribution(const compute::Image<float> &image, compute::Stream &stream,
                                   std::span<const uint32_t> weights, uint32_t width, uint32_t height);
    static bool UpdateDistribution(const compute::Image<float> &image, compute::Stream &stream,
                                   std::span<const float> weights, uint32_t width, uint32_t height);

    // A distribution owning its image (the dome's importance images).
    static std::shared_ptr<const Distribution2D> Create(const std::vector<float> &weights, uint32_t width,
                                                        uint32_t height, const std::string &name);

    // ---- kernel side ----
    // The view of the image at `slot` of `bindless`.
    Distribution2D(const compute::BindlessArrayView &bindless, uint32_t slot) noexcept
        : bindless{bindless}, slot{slot} {}

    // The grid the image was built for.
    uint32_t Width() const noexcept { return Texture().size().x - 1u; }
    uint32_t Height() const noexcept { return Texture().size().y; }

    // Density at a point of [0, 1]^2; points at or above 0.99999 fall into
    // the last column or row.
    float Pdf(const compute::float2 &uv) const noexcept;
    // A point of the square for a uniform sample of [0, 1)^2 and its
    // density, the value Pdf gives at that point.
    void Sample(const compute::float2 &u, compute::float2 &uv, float &pdf) const noexcept;

private:
    struct Owned;

    compute::Tex2D Texture() const noexcept { return bindless.tex2d(slot); }
    static AliasEntry Entry(const compute::Tex2D &tex, uint32_t x, uint32_t y) noexcept {
        AliasEntry e;
        e.from_float4(tex.read(compute::uint2{x, y}));
        return e;
    }
    // The cell of n along an axis that holds x, as Pdf finds it.
    static uint32_t Cell(float x, uint32_t n) noexcept {
        return compute::min(float_to_uint(compute::min(x, 0.99999f) * static_cast<float>(n)), n - 1u);
    }
    // (cell + j) / n, moved by the last bits that rounding may have pushed
    // it across a cell border, so that Pdf finds the sampled cell again.
    static float InCell(uint32_t cell, float j, uint32_t n) noexcept;

    compute::BindlessArrayView bindless;
    uint32_t slot = 0;
    std::shared_ptr<const Owned> owned; // Create only
};

inline float Distribution2D::InCell(uint32_t cell, float j, uint32_t n) noexcept {
    float x = (static_cast<float>(cell) + j) / static_cast<float>(n);
    while (x > 0.0f && Cell(x, n) > cell) x = std::nextafter(x, 0.0f);
    while (x < 1.0f && Cell(x, n) < cell) x = std::nextafter(x, 1.0f);
    return compute::min(x, 0x1.fffffep-1f); // a last number of exactly 1 stays inside the square
}

inline float Distribution2D::Pdf(const compute::float2 &uv) const noexcept {
    const compute::Tex2D tex = Texture();
    const compute::uint2 size = tex.size();
    if (size.x < 2u || size.y == 0u) return 0.0f;
    const uint32_t W = size.x - 1u, H = size.y;
    const uint32_t col = Cell(uv.x, W), row = Cell(uv.y, H);
    return Entry(tex, W, row).entryPdf * Entry(tex, col, row).entryPdf * static_cast<float>(W * H);
}

inline void Distribution2D::Sample(const compute::float2 &u, compute::float2 &uv, float &pdf) const noexcept {
    const compute::Tex2D tex = Texture();
    const compute::uint2 size = tex.size();
    if (size.x < 2u || size.y == 0u) {
        uv = compute::float2{0.0f, 0.0f};
        pdf = 0.0f;
        return;
    }
    const uint32_t W = size.x - 1u, H = size.y;
    // The first stream picks the cell (column number, then row number), the
    // second places the point inside it (y first).
    uint32_t sx = rng_init(u.x), sy = rng_init(u.y);
    const float ux = rng_next(sx), uy = rng_next(sx);
    pdf = 1.0f;
    // The alias decisions use the unclamped fractions. Alias indices are
    // clamped as clamp-to-edge addressing would clamp them.
    const uint32_t row = Cell(uy, H);
    const AliasEntry eM = Entry(tex, W, row);
    const bool rowAlias = uy * static_cast<float>(H) - static_cast<float>(row) < eM.aliasProbability;
    const uint32_t sel = rowAlias ? compute::min(eM.aliasIdx, H - 1u) : row;
    pdf *= rowAlias ? eM.aliasPdf : eM.entryPdf;
    const uint32_t col = Cell(ux, W);
    const AliasEntry eC = Entry(tex, col, sel);
    const bool colAlias = ux * static_cast<float>(W) - static_cast<float>(col) < eC.aliasProbability;
    const uint32_t selCol = colAlias ? compute::min(eC.aliasIdx, W - 1u) : col;
    pdf *= colAlias ? eC.aliasPdf : eC.entryPdf;
    const float jy = rng_next(sy), jx = rng_next(sy);
    uv = compute::float2{InCell(selCol, jx, W), InCell(sel, jy, H)};
    pdf *= static_cast<float>(W * H);
}

// Fills the image from weights of either type (unsigned weights convert to
// float as unsigned values).
template <typename T>
bool UpdateDistributionImpl(const compute::Image<float> &image, compute::Stream &stream, std::span<const T> weights,
                            uint32_t width, uint32_t height);

} // namespace orvane

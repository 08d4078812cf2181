/*
 * Turns a grid of weights into the alias tables that Sample and Pdf read, and uploads them as one
 * image. Both the Build and Update entry points and Create end in UpdateDistributionImpl, which
 * normalises each row, builds its column table, then builds the table over the row sums. The
 * static builders leave the image with the caller, while Create bundles image, bindless array and
 * view into one shared object. Bad single weights are counted as 0 by the first route but refused
 * by Create, which checks them before it allocates anything.
 */
#include "Internal/Utility/Distributions/Distribution2D.h"

#include "Internal/Logger.h"

#include <orvane/compute/Device.h>
#include <orvane/compute/Sampler.h>

#include <cmath>

namespace orvane {

using namespace compute;

// Members are destroyed in reverse order, so the bindless array goes before the image its slot
// refers to.
struct Distribution2D::Owned {
    Image<float> image;
    BindlessArray bindless{1};
};

namespace {

// The product is formed in size_t, so a large width times height is not cut to 32 bits before the
// comparison.
bool GridFits(size_t count, uint32_t width, uint32_t height) {
    if (width == 0u || height == 0u || count != static_cast<size_t>(width) * height) {
        logger::error("Distribution2D: {} weights do not fill a {} x {} grid", count, width, height);
        return false;
    }
    return true;
}

template <typename T>
Image<float> Build(const Device &device, Stream &stream, std::span<const T> weights, uint32_t width,
                   uint32_t height) {
    // Checked here as well as in UpdateDistributionImpl, so that no image is created for a grid
    // that will be refused.
    if (!GridFits(weights.size(), width, height)) return {};
    Image<float> image = device.create_image<float>(PixelStorage::FLOAT4, width + 1u, height, 1u);
    if (!UpdateDistributionImpl<T>(image, stream, weights, width, height)) return {};
    return image;
}

} // namespace

template <typename T>
bool UpdateDistributionImpl(const Image<float> &image, Stream &stream, std::span<const T> weights, uint32_t width,
                            uint32_t height) {
    if (!GridFits(weights.size(), width, height)) return false;
    // The empty-image test comes first, so a failed creation in Build ends here and storage and
    // size are not asked of it.
    if (!image || image.storage() != PixelStorage::FLOAT4 || image.size().x != size_t{width} + 1u ||
        image.size().y != height) {
        logger::error("Distribution2D: a {} x {} grid needs a {} x {} float4 image, not {} x {}", width, height,
                      size_t{width} + 1u, height, image.size().x, image.size().y);
        return false;
    }
    const size_t stride = size_t{width} + 1u;
    // With width 4 and height 2 the stride is 5: row 1 starts at entry 5, and the marginal entries
    // sit at 4 and 9.
    std::vector<AliasEntry> entries(stride * height);
    std::vector<float> row(width), rowSum(height);
    float total = 0.0f;
    size_t dropped = 0;
    for (uint32_t y = 0; y < height; ++y) {
        float s = 0.0f;
        for (uint32_t x = 0; x < width; ++x) {
            float w = static_cast<float>(weights[size_t{y} * width + x]);
            // The negated comparison also catches NaN, which fails every ordering test; positive
            // infinity passes it and needs isfinite.
            if (!(w >= 0.0f) || !std::isfinite(w)) {
                w = 0.0f;
                ++dropped;
            }
            row[x] = w;
            s += w;
        }
        // Taken before the row is normalised, since the marginal needs the raw sums. For a 2 x 2
        // grid 1, 3, 0, 0 the sums are 4 and 0, row 0 becomes 0.25, 0.75, row 1 becomes 0.5, 0.5
        // and the marginal 1, 0; the cell of weight 3 then has density 0.75 * 1 * 4 = 3.
        rowSum[y] = s;
        total += s;
        // A row without weight gets a uniform table; its zero marginal mass
        // keeps its density at 0.
        for (float &w : row) w = s > 0.0f ? w / s : 1.0f / static_cast<float>(width);
        const AliasTable table{row};
        std::copy(table.entries.begin(), table.entries.end(), entries.begin() + static_cast<ptrdiff_t>(stride * y));
    }
    // A grid without weight is uniform.
    for (float &m : rowSum) m = total > 0.0f ? m / total : 1.0f / static_cast<float>(height);
    const AliasTable marginal{rowSum};
    for (uint32_t y = 0; y < height; ++y) entries[stride * y + width] = marginal.entries[y];
    if (dropped != 0u)
        logger::warning("Distribution2D: {} weights that are negative or not finite count as 0", dropped);
    static_assert(sizeof(AliasEntry) == 4 * sizeof(float));
    // The wait keeps the local entries vector alive until the copy has read it.
    stream << image.copy_from(entries.data()) << synchronize();
    return true;
}

// The template is defined in this source file, so other translation units can link only against
// the types instantiated here.
template bool UpdateDistributionImpl<uint32_t>(const Image<float> &, Stream &, std::span<const uint32_t>, uint32_t,
                                               uint32_t);
template bool UpdateDistributionImpl<float>(const Image<float> &, Stream &, std::span<const float>, uint32_t,
                                            uint32_t);

Image<float> Distribution2D::BuildDistribution2D(const Device &device, Stream &stream,
                                                 std::span<const uint32_t> weights, uint32_t width, uint32_t height) {
    return Build(device, stream, weights, width, height);
}

Image<float> Distribution2D::BuildDistribution2D(const Device &device, Stream &stream, std::span<const float> weights,
                                                 uint32_t width, uint32_t height) {
    return Build(device, stream, weights, width, height);
}

bool Distribution2D::UpdateDistribution(const Image<float> &image, Stream &stream, std::span<const uint32_t> weights,
                                        uint32_t width, uint32_t height) {
    return UpdateDistributionImpl(image, stream, weights, width, height);
}

bool Distribution2D::UpdateDistribution(const Image<float> &image, Stream &stream, std::span<const float> weights,
                                        uint32_t width, uint32_t height) {
    return UpdateDistributionImpl(image, stream, weights, width, height);
}

std::shared_ptr<const Distribution2D> Distribution2D::Create(const std::vector<float> &weights, uint32_t width,
                                                             uint32_t height, const std::string &name) {
    if (width == 0u || height == 0u || weights.size() != static_cast<size_t>(width) * height) {
        logger::error("distribution '{}': {} weights do not fill a {}x{} image", name, weights.size(), width, height);
        return nullptr;
    }
    // Summed in double and used only for the zero test; the tables are normalised by their own
    // float sums.
    double total = 0.0;
    for (const float w : weights) {
        if (!(w >= 0.0f) || !std::isfinite(w)) {
            logger::error("distribution '{}': weights must be finite and non-negative", name);
            return nullptr;
        }
        total += w;
    }
    // Without this test an all-zero grid would pass on and become a uniform distribution.
    if (!(total > 0.0)) {
        logger::error("distribution '{}': every weight is zero", name);
        return nullptr;
    }
    auto owned = std::make_shared<Owned>();
    owned->image = Image<float>{PixelStorage::FLOAT4, width + 1u, height, 1u};
    Stream stream;
    // The explicit float argument lets the vector convert to a span, which template deduction
    // would not do.
    if (!UpdateDistributionImpl<float>(owned->image, stream, weights, width, height)) return nullptr;
    // The binding takes effect with the update on the next line, so that must run before the
    // distribution is handed out.
    owned->bindless.emplace_on_update(0u, owned->image, TextureSampler::point_edge());
    stream << owned->bindless.update() << synchronize();
    std::shared_ptr<Distribution2D> d(new Distribution2D(owned->bindless.view(), 0u));
    // Moving the pointer leaves the Owned object where it is, so the view taken above stays valid
    // for as long as the distribution holds it.
    d->owned = std::move(owned);
    return d;
}

} // namespace orvane

#pragma once
// A DeviceResource holding only AOVs, for tests of the post-processing code:
// "beauty" first at offset 0, then the named AOVs, each w x h pixels of the
// shared float4 buffer, with per-pixel weights. Pixels are set as means and
// stored as the sums the renderer would have accumulated (mean x weight).

#include "Internal/Records/DeviceResource.h"

#include <orvane/compute/Buffer.h>
#include <orvane/compute/Image.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace orvane::test {

class SyntheticAOVs {
public:
    // `aovs`: (name, light-path rule) after "beauty"; every weight starts at
    // `weight`.
    SyntheticAOVs(uint32_t w, uint32_t h, const std::vector<std::pair<std::string, std::string>> &aovs,
                  float weight = 1.0f)
        : width{w}, height{h} {
        std::vector<std::pair<std::string, std::string>> all{{"beauty", ""}};
        all.insert(all.end(), aovs.begin(), aovs.end());
        const size_t n = size_t{w} * h;
        for (size_t k = 0; k < all.size(); ++k) {
            AOV aov;
            aov.name = all[k].first;
            aov.offset = k * n;
            aov.lightPathRule = all[k].second;
            aov.normalization = AOV_NORMALIZATION::PIXEL_WEIGHT;
            resource.film.aovs.emplace(aov.name, aov);
        }
        resource.film.aovBuffer = std::make_unique<compute::Buffer<compute::float4>>(all.size() * n);
        resource.film.pixelWeights = std::make_unique<compute::Buffer<float>>(n);
        for (size_t i = 0; i < n; ++i) resource.film.pixelWeights->write(i, weight);
    }

    size_t Index(uint32_t x, uint32_t y) const { return size_t{y} * width + x; }
    void SetWeight(uint32_t x, uint32_t y, float w) { resource.film.pixelWeights->write(Index(x, y), w); }
    float Weight(uint32_t x, uint32_t y) const { return resource.film.pixelWeights->read(Index(x, y)); }
    // Stores mean x the pixel's weight.
    void Set(const std::string &aov, uint32_t x, uint32_t y, compute::float4 mean) {
        resource.film.aovBuffer->write(resource.film.aovs.at(aov).offset + Index(x, y), mean * Weight(x, y));
    }
    void Fill(const std::string &aov, compute::float4 mean) {
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x) Set(aov, x, y, mean);
    }
    compute::float4 Sum(const std::string &aov, uint32_t x, uint32_t y) const {
        return resource.film.aovBuffer->read(resource.film.aovs.at(aov).offset + Index(x, y));
    }

    DeviceResource resource;
    uint32_t width;
    uint32_t height;
};

// The texels of an image's first level, row by row.
inline std::vector<compute::float4> Texels(const compute::Image<float> &image) {
    const compute::uint2 s = image.size();
    std::vector<compute::float4> texels(size_t{s.x} * s.y);
    for (uint32_t y = 0; y < s.y; ++y)
        for (uint32_t x = 0; x < s.x; ++x) texels[size_t{y} * s.x + x] = image.read(compute::uint2{x, y});
    return texels;
}

} // namespace orvane::test

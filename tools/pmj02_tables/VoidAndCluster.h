#pragma once
// Blue-noise dither masks by Ulichney's void-and-cluster method ("The
// void-and-cluster method for dither array generation", 1993): a rank map of
// the texels of a square torus in which texels of neighbouring ranks lie far
// apart, so every threshold of the mask is a blue-noise point set.

#include <cstdint>
#include <vector>

namespace orvane::tools {

struct VoidAndClusterOptions {
    uint32_t size = 128;       // the mask is size x size texels
    double sigma = 1.5;        // width of the Gaussian energy filter, in texels
    double initialFill = 0.1;  // fraction of texels in the initial binary pattern
    uint64_t seed = 1;
};

// Ranks 0 .. size^2 - 1, each exactly once, row-major (index y * size + x).
std::vector<uint32_t> GenerateVoidAndCluster(const VoidAndClusterOptions &options);

} // namespace orvane::tools

#pragma once
// The BSDF selector: what a surface node's closure filling returns and what
// the path tracer dispatches the BSDF of a hit by.

#include <cstdint>

namespace orvane {

enum BSDF_TYPE : uint32_t {
    BSDF_STANDARD_SURFACE = 0,
    BSDF_MICROFACET_SLAB = 1,
    BSDF_HAIR = 2,
    BSDF_GEM = 3,
    BSDF_VRAY_MATERIAL = 4,
    BSDF_MULTISCATTER_DIELECTRIC = 5,
};

} // namespace orvane

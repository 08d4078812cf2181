#pragma once
// What a surface node tells the medium tracking about the interior behind it
// (filled by FillTransmissionClosure). A kernel record: the field order is
// fixed and the caller zero-initializes it.

#include <orvane/compute/Math.h>

namespace orvane {

struct TransmissionClosure {
    float roughness = 0.0f;
    compute::float3 transmissionColor{};
    float transmissionIOR = 0.0f;
    float dispersion = 0.0f;
    float transmissionDepth = 0.0f;
    compute::float3 mediumScatter{};
    bool solid = false;
};

} // namespace orvane

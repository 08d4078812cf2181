#pragma once
// What gives a guided photon mapper's emission mixtures their starting
// parameters, from the photons of its first emission pass (and, for some
// initializers, the scene). The owner calls Initialize after an emission
// pass and drops the initializer once it has returned true.
//
// Every initializer works in the owner's guiding space, world space times
// guidingScale, and writes widths as raw codes relative to maxSigma (the
// owner's decoding, DecodeMixtureSigma). guidingOffset is carried for the
// owner; no initializer computes with it.
//
// The parameter buffer holds one block of G3DMixture<32>::kParameterCount
// floats per mixture (per light, in the scene's light order).

#include <orvane/compute/Buffer.h>
#include <orvane/compute/Math.h>

#include <cstdint>

namespace orvane::compute {
class Stream;
}

namespace orvane {

class GuidingInitializer {
public:
    GuidingInitializer(float maxSigma, float guidingScale, compute::float3 guidingOffset) noexcept
        : maxSigma{maxSigma}, guidingScale{guidingScale}, guidingOffset{guidingOffset} {}
    virtual ~GuidingInitializer() = default;
    GuidingInitializer(const GuidingInitializer &) = delete;
    GuidingInitializer &operator=(const GuidingInitializer &) = delete;

    // Writes the starting blocks from the first photonCount photons of the
    // owner's store; true once they are uploaded and the stream has finished.
    virtual bool Initialize(compute::Stream &stream, uint32_t photonCount,
                            compute::Buffer<float> &mixtureParameters) = 0;

    float MaxSigma() const noexcept { return maxSigma; }
    float GuidingScale() const noexcept { return guidingScale; }

protected:
    compute::float3 TransformWorldToGuiding(const compute::float3 &p) const noexcept { return p * guidingScale; }

    const float maxSigma;
    const float guidingScale;
    const compute::float3 guidingOffset;
};

} // namespace orvane

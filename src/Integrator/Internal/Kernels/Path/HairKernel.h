#pragma once
// The hair pre-pass of the mega-kernel integrator: one 2-D kernel, one thread
// per pixel, that follows the pixel's camera path for as long as it keeps
// hitting curves shaded by the hair BSDF. At each hair vertex it gathers
// direct light and the light scattered along the segment, samples the hair
// lobe for the next direction and, from the seventh vertex on, plays Russian
// roulette. Per pixel it leaves the radiance gathered in the hair, whether
// the path took a hair bounce, and the ray, throughput and pdf with which the
// path continues; the mega-kernel picks the path up from there.
//
// The integrator owns the four per-pixel buffers; the builder sizes them and
// the mega-kernel reads them (HairPassBuffers).

#include "Integrator/Internal/IntegratorImpl.h"

#include <orvane/compute/Buffer.h>
#include <orvane/compute/Math.h>

#include <memory>

namespace orvane::compute {
class Device;
}

namespace orvane::bsdf {
class HairBSDF;
}

namespace orvane {

class DeviceResource;
struct IntegratorOptions;

// The per-pixel results of the pre-pass, one element per pixel:
//   radiance     rgb the radiance gathered in the hair (unweighted), w 1 when
//                the path took at least one hair bounce, else 0
//   origin,      the continuation ray; written only where radiance.w is 1
//   direction
//   continuation rgb the continuation throughput (0 when the pdf is 0), w the
//                pdf of the continuation direction (0: the path ends)
struct HairPassBuffers {
    compute::Buffer<compute::float4> &radiance;
    compute::Buffer<compute::float3> &origin;
    compute::Buffer<compute::float3> &direction;
    compute::Buffer<compute::float4> &continuation;
};

// The first HairBSDF of the resource's BSDF table and its position there
// (the tag the material handler returns for hair), or null and 0. The table
// holds a HairBSDF only where some material uses hair; unused positions are
// empty or placeholders.
struct HairBSDFEntry {
    const bsdf::HairBSDF *bsdf = nullptr;
    compute::uint index = 0;
};
HairBSDFEntry FindHairBSDF(const DeviceResource *resource);

// Releases the buffers, then, when the scene holds curves and a hair BSDF,
// sizes them to the integrator's resolution and returns the pre-pass (its
// body is empty without instances to trace). Null, with the buffers empty,
// otherwise. The kernel reads the integrator's components and the buffers
// at run time; both must outlive it.
std::shared_ptr<IntegratorImpl::PassShader> BuildHairKernel(const IntegratorImpl &integrator,
                                                            compute::Device &device, const DeviceResource *resource,
                                                            const IntegratorOptions &options,
                                                            const HairPassBuffers &buffers);

} // namespace orvane

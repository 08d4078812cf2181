#pragma once
// The per-thread sample generator interface. A Sampler is a host object that
// a component obtains from GetSampler and owns; it holds the generator's
// device resources (the state slots and, for PMJ02, its tables). Kernels
// capture a pointer to it when they are built, and each kernel thread calls
// init (or restore) once to get its SamplerState, from which it draws:
//
//   auto kernel = device.compile<2>([sampler = sampler.get()](uint spp) {
//       SamplerState s = sampler->init(dispatch_id().xy(), index, spp);
//       float2 u = s.get2D();
//       ...
//   });
//
// A state belongs to one thread of one kernel. A kernel that hands a thread's
// generator to the next kernel stores it in a slot (SamplerState::store) and
// the next kernel restores it from the same slot; the sequence then continues
// exactly as if both kernels had been one. Shaders that use a sampler must not
// outlive it.

#include "Integrator/Internal/Sampler/SamplerState.h"
#include "Integrator/Internal/Sampler/SamplerType.h"

#include <orvane/compute/Device.h>

#include <memory>

namespace orvane {

class Sampler {
public:
    virtual ~Sampler() = default;
    Sampler(const Sampler &) = delete;
    Sampler &operator=(const Sampler &) = delete;

    virtual SAMPLER_TYPE Type() const noexcept = 0;
    // Number of state slots (0: store and restore are not available).
    virtual uint32_t SlotCount() const noexcept = 0;

    // Kernel side, once per thread: a fresh sequence for the pixel and sample
    // index. The third argument is the pixel's sample count for PMJ02, the
    // stream for the LCG (each stream its own sequence); PCG32 ignores it.
    virtual SamplerState init(compute::uint2 pixel, uint32_t index, uint32_t n) const noexcept = 0;
    // Kernel side: the state stored in `slot` by an earlier kernel.
    virtual SamplerState restore(uint32_t slot) const noexcept = 0;

    // The generator of `type` with `count` state slots: 1 PCG32, 2 PMJ02
    // (which uploads its tables on the stream and waits), any other value
    // LCG. The stream is used only for PMJ02.
    static std::unique_ptr<Sampler> GetSampler(SAMPLER_TYPE type, uint32_t count, compute::Device *device,
                                               compute::Stream *stream);

protected:
    Sampler() = default;
};

} // namespace orvane

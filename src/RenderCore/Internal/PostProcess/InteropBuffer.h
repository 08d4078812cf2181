#pragma once
// A float4 device buffer whose memory CUDA can address, so that the OptiX
// denoiser reads and writes it in place. On this platform device memory is
// host memory and CUDA addresses it as it is: the buffer's CUDA device
// pointer is the address of its elements, and no external memory is mapped
// (there is no DirectX-CUDA interop; the handle stays 0).

#include <orvane/compute/Buffer.h>
#include <orvane/compute/Device.h>

#include <cstdint>

namespace orvane {

class InteropBuffer : public compute::Buffer<compute::float4> {
public:
    // An ordinary buffer of `count` zeroed elements.
    InteropBuffer(compute::Device &device, size_t count)
        : compute::Buffer<compute::float4>{device.create_buffer<compute::float4>(count)},
          cudaPointer{data()} {}
    InteropBuffer(const InteropBuffer &) = delete;
    InteropBuffer &operator=(const InteropBuffer &) = delete;

    // The CUDA device pointer of the elements.
    float *Pointer() const noexcept { return reinterpret_cast<float *>(cudaPointer); }
    // The external-memory handle of a mapped buffer; 0 for a plain one.
    uint64_t Handle() const noexcept { return externalHandle; }

private:
    compute::float4 *cudaPointer;
    uint64_t externalHandle = 0;
};

} // namespace orvane

#pragma once
// The CPU device a benchmark program runs its kernels on, made once.

#include <orvane/compute/Device.h>

namespace orvane::bench {

inline compute::Device &BenchDevice() {
    static compute::Device device{"cpu", compute::DeviceConfig{}};
    return device;
}

} // namespace orvane::bench

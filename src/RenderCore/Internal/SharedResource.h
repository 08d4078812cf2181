#pragma once
// The process-wide package of noise tables and images that kernels share,
// built on the shared device by RenderCore::Initialize and released by its
// reset. The noise tables of this build are process-wide constants
// (Internal/Utility/NoiseTables.h), so the package records only the device it
// was built for.

#include <orvane/compute/Device.h>

namespace orvane {

class SharedResource {
public:
    // The process-wide instance, created on first use.
    static SharedResource *Manager();
    // Releases the package; nothing when there is none.
    static void Reset();
    // Builds the package on `device`, releasing an earlier one.
    void Init(compute::Device *device);
    const compute::Device *Device() const noexcept { return device; }

private:
    SharedResource() = default;
    const compute::Device *device = nullptr;
};

} // namespace orvane

#pragma once
// The process-wide device record: the kernel layer's context, the device and
// stream that every render core of the process shares, the shader cache the
// device writes its compiled kernels through, and a slot for a GPU lock
// manager. RenderCore::Initialize creates and fills it; it lives until the
// process ends, when its members go in reverse order (lock manager, shader
// cache, stream, device, context).

#include "Internal/DeviceManager.h"
#include "RenderCore/Internal/ShaderCache/OrvaneLCIO.h"

#include <orvane/compute/Device.h>
#include <orvane/compute/Stream.h>

#include <memory>

namespace orvane {

struct SharedDevice {
    std::unique_ptr<compute::Context> context;
    std::unique_ptr<compute::Device> device;
    std::unique_ptr<compute::Stream> stream;
    std::unique_ptr<io::OrvaneLCIO> cacheIO;
    std::unique_ptr<DeviceManager> deviceManager; // nothing in the core fills it
};

// The record, or null before the first start-up.
SharedDevice *GetSharedDevice() noexcept;
// The record, created empty when there is none.
SharedDevice &EnsureSharedDevice();

} // namespace orvane

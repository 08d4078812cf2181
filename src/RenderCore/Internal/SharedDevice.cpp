/*
 * Keeps the one device record; the first Ensure call creates it empty, and later calls return the
 * same object.
 */
#include "RenderCore/Internal/SharedDevice.h"

namespace orvane {

namespace {

std::unique_ptr<SharedDevice> sharedDevice;

} // namespace

SharedDevice *GetSharedDevice() noexcept { return sharedDevice.get(); }

SharedDevice &EnsureSharedDevice() {
    if (!sharedDevice) sharedDevice = std::make_unique<SharedDevice>();
    return *sharedDevice;
}

} // namespace orvane

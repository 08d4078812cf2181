/*
 * Keeps one process-wide maker function, through which Create builds the ray tracing services the
 * fog kernels draw on.
 */
#include "Scene/Internal/FogServices.h"

#include "Internal/Logger.h"

#include <atomic>

namespace orvane {

namespace {
// Atomic, so registration and creation may run on different threads; a later registration replaces
// the earlier one.
std::atomic<FogServices::Maker> maker{nullptr};
} // namespace

void FogServices::RegisterMaker(Maker m) noexcept { maker.store(m); }

std::unique_ptr<FogServices> FogServices::Create(compute::Device &device, const DeviceResource *resource,
                                                 compute::uint2 resolution) {
    const Maker m = maker.load();
    if (!m) {
        logger::error("fog: no ray tracing is registered for the fog kernels");
        return nullptr;
    }
    return m(device, resource, resolution);
}

} // namespace orvane

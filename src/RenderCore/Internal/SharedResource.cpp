#include "RenderCore/Internal/SharedResource.h"

#include <memory>
#include <mutex>

namespace orvane {

namespace {

std::mutex resourceMutex;
std::unique_ptr<SharedResource> globalResource;

} // namespace

SharedResource *SharedResource::Manager() {
    std::lock_guard lock{resourceMutex};
    if (!globalResource) globalResource.reset(new SharedResource());
    return globalResource.get();
}

void SharedResource::Reset() {
    std::lock_guard lock{resourceMutex};
    globalResource.reset();
}

void SharedResource::Init(compute::Device *target) { device = target; }

} // namespace orvane

/*
 * Keeps a mutex-guarded table of creator functions indexed by BSDF type, which registration fills
 * and object creation reads.
 */
#include "Integrator/Internal/BSDF/BSDFFactory.h"

#include "Internal/Logger.h"

#include <array>
#include <mutex>

namespace orvane::bsdf {

namespace {

struct Registry {
    std::mutex mutex;
    // The braces null every slot, and null marks a type without a class; a last type of 5 gives 6
    // slots.
    std::array<BSDFCreator, kLastBSDFType + 1> creators{};
};

// Function-local so that registrations from other files' static
// initializers find it constructed whatever the initialization order.
Registry &GetRegistry() {
    static Registry registry;
    return registry;
}

} // namespace

bool RegisterBSDF(BSDF_TYPE type, BSDFCreator creator) {
    const uint32_t index = static_cast<uint32_t>(type);
    // The unsigned cast turns -1 into 4294967295, so one comparison rejects both ends of the
    // range.
    if (index > kLastBSDFType || creator == nullptr) {
        logger::error("cannot register a BSDF class for type {}", index);
        return false;
    }
    Registry &registry = GetRegistry();
    std::lock_guard lock(registry.mutex);
    if (registry.creators[index] != nullptr) {
        logger::error("BSDF type {} already has a class", index);
        return false;
    }
    registry.creators[index] = creator;
    return true;
}

std::shared_ptr<BSDF> CreateBSDF(BSDF_TYPE type) {
    const uint32_t index = static_cast<uint32_t>(type);
    if (index > kLastBSDFType) return nullptr;
    BSDFCreator creator = nullptr;
    {
        // The lock covers only the pointer copy; the creator runs after release, so a constructor
        // that calls back into the registry does not block on this non-recursive mutex.
        Registry &registry = GetRegistry();
        std::lock_guard lock(registry.mutex);
        creator = registry.creators[index];
    }
    if (creator == nullptr) {
        logger::error("this build holds no BSDF class for type {}", index);
        return nullptr;
    }
    return creator();
}

} // namespace orvane::bsdf

#include "Integrator/Integrator.h"

#include "Internal/Logger.h"

#include <mutex>

namespace orvane {

namespace {

std::mutex factoryMutex;
Integrator::Factory factoryOverride;

} // namespace

Integrator::~Integrator() = default;

std::unique_ptr<Integrator> Integrator::CreateIntegrator(compute::Device *device, INTEGRATOR_TYPE type) {
    Factory factory;
    {
        std::lock_guard lock{factoryMutex};
        factory = factoryOverride;
    }
    if (factory) return factory(device, type);
    // The mega-kernel, wavefront and photon-mapping integrators are not part of
    // this build yet; a render core without an integrator never samples.
    const char *kind = type == INTEGRATOR_WAVEFRONT   ? "wavefront"
                       : type == INTEGRATOR_SEPARABLE ? "separable photon-mapping"
                                                      : "mega-kernel";
    logger::error("the {} integrator (type {}) is not available in this build", kind, static_cast<int>(type));
    return nullptr;
}

void Integrator::OverrideFactory(Factory factory) {
    std::lock_guard lock{factoryMutex};
    factoryOverride = std::move(factory);
}

} // namespace orvane

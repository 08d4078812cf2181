#include "Integrator/Integrator.h"

#include "Integrator/Internal/IntegratorImpl.h"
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
    // The wavefront and photon-mapping integrators are not part of this build
    // yet; both derive from the mega-kernel integrator, which stands in.
    if (type == INTEGRATOR_WAVEFRONT || type == INTEGRATOR_SEPARABLE) {
        const char *kind = type == INTEGRATOR_WAVEFRONT ? "wavefront" : "separable photon-mapping";
        logger::warning("the {} integrator (type {}) is not available in this build; using the mega-kernel integrator",
                        kind, static_cast<int>(type));
    }
    return std::make_unique<IntegratorImpl>(device);
}

void Integrator::OverrideFactory(Factory factory) {
    std::lock_guard lock{factoryMutex};
    factoryOverride = std::move(factory);
}

} // namespace orvane

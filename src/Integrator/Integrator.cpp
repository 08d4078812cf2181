#include "Integrator/Integrator.h"

#include "Integrator/Internal/IntegratorImpl.h"
#include "Integrator/Internal/Integrators/Wavefront/WavefrontIntegrator.h"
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
    if (type == INTEGRATOR_WAVEFRONT) return std::make_unique<WavefrontIntegrator>(device);
    // The photon-mapping integrator is not part of this build yet; it derives
    // from the mega-kernel integrator, which stands in.
    if (type == INTEGRATOR_SEPARABLE)
        logger::warning("the separable photon-mapping integrator (type {}) is not available in this build; using the "
                        "mega-kernel integrator",
                        static_cast<int>(type));
    return std::make_unique<IntegratorImpl>(device);
}

void Integrator::OverrideFactory(Factory factory) {
    std::lock_guard lock{factoryMutex};
    factoryOverride = std::move(factory);
}

} // namespace orvane

/*
 * Turns an integrator number into a new object, unless a factory has been installed, which then
 * gets every request; a mutex guards that one shared override.
 */
#include "Integrator/Integrator.h"

#include "Integrator/Internal/IntegratorImpl.h"
#include "Integrator/Internal/Integrators/AurenRT/AurenIntegrator.h"
#include "Integrator/Internal/Integrators/Separable/SeparableIntegrator.h"
#include "Integrator/Internal/Integrators/Wavefront/WavefrontIntegrator.h"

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
        // Copied so that it runs without the mutex held: a factory may then call OverrideFactory
        // itself without deadlocking.
        factory = factoryOverride;
    }
    // The factory's result is returned as it is, null included.
    if (factory) return factory(device, type);
    if (type == INTEGRATOR_WAVEFRONT) return std::make_unique<WavefrontIntegrator>(device);
    if (type == INTEGRATOR_SEPARABLE) return std::make_unique<SeparableIntegrator>(device);
    if (type == INTEGRATOR_GI_CACHING) return std::make_unique<AurenIntegrator>();
    return std::make_unique<IntegratorImpl>(device);
}

void Integrator::OverrideFactory(Factory factory) {
    std::lock_guard lock{factoryMutex};
    factoryOverride = std::move(factory);
}

} // namespace orvane

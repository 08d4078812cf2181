#pragma once
// A render core whose integrator is the GI-caching one, for the tests that
// judge it by what a user downloads.

#include "Integrator/Internal/Integrators/AurenRT/AurenIntegrator.h"
#include "Integrator/Internal/Kernels/Path/MegaKernelRenderScene.h"

#include <memory>

namespace orvane::test {

// Puts the GI-caching integrator in the factory and keeps a pointer to the
// one it made, reachable through `integrator` while the render lives.
struct GIFactory {
    static inline AurenIntegrator *integrator = nullptr;
    GIFactory() {
        Integrator::OverrideFactory([](compute::Device *, INTEGRATOR_TYPE) {
            auto made = std::make_unique<AurenIntegrator>();
            integrator = made.get();
            return made;
        });
    }
};

// The factory goes in before the render core is made and comes out after.
// The backend is "cpu" unless named ("dx" is served by the CPU device too).
class GIRender : private GIFactory, public MegaKernelRender {
public:
    explicit GIRender(const char *backend = "cpu") : MegaKernelRender{INTEGRATOR_MEGA_KERNEL, backend} {}
    using GIFactory::integrator;
    ~GIRender() { Integrator::OverrideFactory({}); }
};

} // namespace orvane::test

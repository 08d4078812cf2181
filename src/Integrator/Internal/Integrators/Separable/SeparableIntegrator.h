#pragma once
// The separable photon-mapping integrator (integrator type 3): sample
// passes alternate between the two halves of photon mapping. An even pass
// traces a fresh set of photons from the lights through the caustic casters
// into the photon mapper's store; an odd pass builds the kd-tree over them;
// every pass then runs the camera pass (SeparableKernel), which on odd
// passes gathers the photons at caustic receivers. It shares the
// components, the reset, auxiliary-AOV and image conversion kernels with
// the mega-kernel integrator, its base, and compiles no mega-kernel and no
// variance pass. Images stay accumulated sums, as the base's downloads
// expect.
//
// The photon mapper lives as long as the integrator; its kernels are
// recompiled at every CompileShaders. Without lights nothing is emitted and
// the camera pass still renders what it can.

#include "Integrator/Internal/IntegratorImpl.h"
#include "Internal/Utility/AOVAccessor.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orvane {

class PhotonMapper;
class SeparableKernel;

class SeparableIntegrator final : public IntegratorImpl {
public:
    // What the integrator makes its photon mapper with, for integrators and
    // tests that bring their own; empty restores the default. Read when an
    // integrator is constructed; a mapper made by it stays whatever the
    // settings name.
    using PhotonMapperFactory = std::function<std::unique_ptr<PhotonMapper>(compute::Device &)>;
    static void OverridePhotonMapperFactory(PhotonMapperFactory factory);
    // The values of the "PhotonMapper" setting (the system's own key), the
    // default first: the histogram-guided mapper, the Gaussian-mixture
    // guided one, the guided and the plain Markov-chain ones, the box-aimed
    // one and the learned-direction one. Another value warns and takes the
    // default.
    static const std::vector<std::string> &PhotonMapperNames();

    explicit SeparableIntegrator(compute::Device *device);
    ~SeparableIntegrator() override;

    void CompileShaders(compute::Device &device, const DeviceResource *resource,
                        const IntegratorOptions &options) override;
    void Sample(uint32_t firstSample, const KernelCamera *camera, compute::Device &device, compute::Stream &stream,
                uint32_t count, uint32_t targetSamples, PostProcessor *progressiveProcessor) override;

    PhotonMapper &Mapper() const noexcept { return *photonMapper; }
    // The camera pass gathers from a radius of 1 / photon range of the
    // scene's half extent (InitialGatherRadius).
    uint32_t PhotonRange() const noexcept { return photonRange; }

protected:
    // The camera pass keeps no evaluator state across its kernel, and the
    // learning evaluators are not part of its estimate: the uniform
    // evaluator serves every request.
    SurfaceEvaluatorType SupportedEvaluator(SurfaceEvaluatorType requested) const override;
    // Records the camera pass with the working options.
    void CompilePrimary(compute::Device *device, const DeviceResource *resource, const IntegratorOptions &options);
    // Kernel side, for a debug view of a per-pixel density: replaces the
    // pixel's "debug" value (the slot; nothing when it is not registered)
    // with the density's heat colour.
    static void VisualizeDensity(const AOVAccessor &aovs, const AOVAccessor::Slot &debug, uint32_t pixel,
                                 float density);

private:
    std::unique_ptr<SeparableKernel> cameraPass;
    std::unique_ptr<PhotonMapper> photonMapper;
    // The setting's name of the mapper the integrator made ("H2D" at
    // first); unused when the factory made it.
    std::string mapperName{"H2D"};
    bool mapperOverridden = false;
    uint32_t photonRange = 1;
};

} // namespace orvane

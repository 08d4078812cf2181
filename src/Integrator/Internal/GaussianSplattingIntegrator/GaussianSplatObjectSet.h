#pragma once
// One radiance evaluator per Gaussian-splat object of a device scene, in
// name order, so that sums over the objects come out the same from build to
// build whatever order the resource's maps hold them in. Built on the host;
// the evaluators are then read by many kernel threads at once.

#include "Integrator/Internal/GaussianSplattingIntegrator/GaussianSplattingIntegrator.h"

#include <vector>

namespace orvane {

class DeviceResource;

class GaussianSplatObjectSet {
public:
    // Every object the resource has an acceleration structure for (none
    // for a null resource).
    explicit GaussianSplatObjectSet(const DeviceResource *resource);
    GaussianSplatObjectSet(const GaussianSplatObjectSet &) = delete;
    GaussianSplatObjectSet &operator=(const GaussianSplatObjectSet &) = delete;

    bool Empty() const noexcept { return objects.empty(); }
    const std::vector<GaussianSplattingIntegrator> &Objects() const noexcept { return objects; }
    // The same objects as the splat lights walk them; valid while the set
    // lives.
    GaussianSplatObjects ForLights() const noexcept {
        return GaussianSplatObjects{pointers.data(), static_cast<uint32_t>(pointers.size())};
    }

private:
    std::vector<GaussianSplattingIntegrator> objects;
    std::vector<const GaussianSplatRadiance *> pointers;
};

} // namespace orvane

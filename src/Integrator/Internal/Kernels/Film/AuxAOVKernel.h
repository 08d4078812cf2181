#pragma once
// The auxiliary-AOV kernel: one camera sample per pixel and pass, drawn
// exactly as the mega-kernel draws its own, whose first hit fills the AOVs
// that need no light path (motion vectors, ambient occlusion, cryptomatte
// and the materials' custom AOVs). It exists only when such an AOV is
// registered.

#include "Integrator/Internal/IntegratorImpl.h"

#include <memory>

namespace orvane {

// True when "motion_vector", "backward_motion_vector", "ao", "crypto_prim" or
// "crypto_mat" is registered, or any AOV is custom.
bool AuxAOVKernelNeeded(const DeviceResource &resource);

// The kernel over the integrator's current resolution, with its samplers and
// camera model (which must exist). Arguments: (frame vector, camera record).
// Builds the custom-AOV plans of the resource's materials first, so it runs
// while the preparation builds its plans (before the parameter block is
// uploaded).
std::shared_ptr<IntegratorImpl::PassShader> BuildAuxAOVKernel(const IntegratorImpl &integrator,
                                                              const compute::Device &device,
                                                              const DeviceResource *resource,
                                                              const IntegratorOptions &options);

} // namespace orvane

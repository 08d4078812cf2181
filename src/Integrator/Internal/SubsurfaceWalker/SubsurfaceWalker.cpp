/*
 * Turns a walker type into a newly allocated walker owned by the caller, handing the device to its
 * constructor; a value outside the two enumerators yields null, so the result has to be tested.
 */
#include "Integrator/Internal/SubsurfaceWalker/SubsurfaceWalker.h"

#include "Integrator/Internal/SubsurfaceWalker/GuidedSubsurfaceWalker.h"
#include "Integrator/Internal/SubsurfaceWalker/UniformSubsurfaceWalker.h"

namespace orvane {

std::unique_ptr<SubsurfaceWalker> SubsurfaceWalker::CreateSubsurfaceWalker(SubsurfaceWalkerType type,
                                                                           compute::Device &device) {
    switch (type) {
    case SUBSURFACE_WALKER_UNIFORM: return std::make_unique<UniformSubsurfaceWalker>(device);
    case SUBSURFACE_WALKER_GUIDED: return std::make_unique<GuidedSubsurfaceWalker>(device);
    default: return nullptr;
    }
}

} // namespace orvane

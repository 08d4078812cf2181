/*
 * Builds the state shared by the testers and picks which shadow walk a scene gets.
 */
#include "Integrator/Internal/VisibilityTester/VisibilityTester.h"

#include "Integrator/Internal/VisibilityTester/BinaryVisibilityTester.h"
#include "Integrator/Internal/VisibilityTester/TransparentVisibilityTester.h"
#include "Internal/Records/DeviceResource.h"
#include "Integrator/IntegratorOptions.h"

namespace orvane {

VisibilityTester::VisibilityTester(const DeviceResource *res) : resource{res}, opacity{res} {}

std::unique_ptr<VisibilityTester> VisibilityTester::CreateVisibilityTester(const IntegratorOptions &options,
                                                                           const DeviceResource *resource) {
    // The null test comes first because the material list is read through the pointer. A null
    // resource, an empty list or a filter of 0 all fall through to the binary tester.
    if (resource != nullptr && !resource->shading.opacityMaterials.empty() && options.glossyFilter > 0.0f)
        return std::make_unique<TransparentVisibilityTester>(resource);
    return std::make_unique<BinaryVisibilityTester>(resource);
}

} // namespace orvane

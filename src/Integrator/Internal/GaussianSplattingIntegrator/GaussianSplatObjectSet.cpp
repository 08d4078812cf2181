/*
 * Sorts the names of the resource's splat acceleration structures, builds one evaluator per name,
 * then lists pointers to the evaluators in the same order.
 */
#include "Integrator/Internal/GaussianSplattingIntegrator/GaussianSplatObjectSet.h"

#include "Internal/Records/DeviceResource.h"

#include <algorithm>
#include <string>

namespace orvane {

GaussianSplatObjectSet::GaussianSplatObjectSet(const DeviceResource *resource) {
    // Both vectors stay empty, so ForLights hands out a count of zero.
    if (resource == nullptr) return;
    std::vector<std::string> names;
    names.reserve(resource->geometry.splatAccels.size());
    for (const auto &entry : resource->geometry.splatAccels) names.push_back(entry.first);
    std::sort(names.begin(), names.end());
    objects.reserve(names.size());
    for (const std::string &name : names) objects.emplace_back(name, resource);
    // After the last emplace: the vector no longer moves its elements.
    pointers.reserve(objects.size());
    for (const GaussianSplattingIntegrator &object : objects) pointers.push_back(&object);
}

} // namespace orvane

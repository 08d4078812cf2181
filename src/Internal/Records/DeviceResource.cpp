#include "Internal/Records/DeviceResource.h"

namespace orvane {

DeviceResource::DeviceResource() { lightLinkSets.emplace("default", 0u); }

// Members go in the reverse of their declaration order, which is what the
// implicit member destruction does: the AOV buffers first, the volume
// structures last.
DeviceResource::~DeviceResource() = default;

} // namespace orvane

#pragma once
// Registration of device extensions. Each extension's source registers a
// factory at load time; Device::extension(name) creates one per device.

#include <orvane/compute/Device.h>

#include <functional>
#include <memory>
#include <string>

namespace orvane::compute {

using ExtensionFactory = std::function<std::unique_ptr<DeviceExtension>(const Device &)>;
void register_extension(std::string name, ExtensionFactory factory);

} // namespace orvane::compute

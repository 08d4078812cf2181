/*
 * Builds a film by hand so that kernels can run without the render core. Registration only assigns
 * offsets from a running element count; Finish then allocates one buffer of that size and the
 * pixel weights, after which the accessors and an integrator may use the resource.
 */
#pragma once
// A hand-made AOV layout for the integrator's small kernels: AOVs are
// registered one after the other, as the render core lays them out.

#include "Internal/Records/DeviceResource.h"
#include "Internal/ImageKernels/SharedKernels.h"

#include <orvane/compute/Device.h>

#include <memory>
#include <string>

namespace orvane::test {

inline compute::Device &IntegratorTestDevice() {
    static compute::Device device{"cpu", compute::DeviceConfig{}};
    // A function-local static runs this initialisation once per process, after the device above it
    // exists, so all tests share one device and its kernels.
    static const bool shared = [] {
        SharedKernels::Manager()->Init(&device);
        return true;
    }();
    (void)shared;
    return device;
}

class AOVLayout {
public:
    AOVLayout(uint32_t width, uint32_t height) : width(width), height(height) {
        resource = std::make_unique<DeviceResource>();
    }

    // A zero width or height means the image resolution. In a 4 x 2 layout "beauty" takes offset
    // 0, a 5 x 3 AOV then takes offset 8, and the count ends at 23.
    AOV &Register(const std::string &name, uint32_t w = 0, uint32_t h = 0) {
        AOV aov;
        aov.name = name;
        aov.offset = elements;
        aov.width = w;
        aov.height = h;
        elements += w != 0 && h != 0 ? uint64_t{w} * h : uint64_t{width} * height;
        return resource->film.aovs[name] = aov;
    }
    // "<source>_var" (kind 1) or "_mse" (kind 2) with its "_aux" companion.
    AOV &RegisterStatistic(const std::string &source, int32_t kind) {
        // Copied, because the registrations below add entries to the same map.
        const AOV src = resource->film.aovs.at(source);
        const std::string name = source + (kind == 1 ? "_var" : "_mse");
        Register(name, src.width, src.height);
        const uint64_t aux = Register(name + "_aux", src.width, src.height).offset;
        AOV &record = resource->film.aovs.at(name);
        record.statistic = kind;
        record.statisticSource = source;
        record.auxOffset = aux;
        return record;
    }
    // Allocates the zeroed buffers once every AOV is registered.
    DeviceResource *Finish() {
        // The element count is final here; an AOV registered later would have no storage.
        compute::Device &device = IntegratorTestDevice();
        resource->film.aovBuffer = std::make_unique<compute::Buffer<compute::float4>>(
            device.create_buffer<compute::float4>(elements));
        resource->film.pixelWeights =
            std::make_unique<compute::Buffer<float>>(device.create_buffer<float>(size_t{width} * height));
        for (size_t i = 0; i < elements; ++i) resource->film.aovBuffer->write(i, compute::float4{0.0f});
        for (size_t i = 0; i < size_t{width} * height; ++i) resource->film.pixelWeights->write(i, 0.0f);
        return resource.get();
    }

    // The pixel index counts within the named AOV and must stay below its element count, since it
    // is simply added to the offset.
    compute::float4 &At(const std::string &name, size_t pixel) const {
        return resource->film.aovBuffer->view()[resource->film.aovs.at(name).offset + pixel];
    }
    float &Weight(size_t pixel) const { return resource->film.pixelWeights->view()[pixel]; }

    const uint32_t width, height;
    uint64_t elements = 0;
    std::unique_ptr<DeviceResource> resource;
};

} // namespace orvane::test

/*
 * Loads a color table from a file into a device volume and builds the kernel that grades pixels
 * through it. Compile must succeed once before Transform returns a command that changes pixels;
 * until then its command is empty.
 */
#include "Internal/LUTTransform.h"

#include "Internal/Logger.h"

namespace orvane {

void LUTTransform::Compile(compute::Device &device, const std::string &path) {
    const auto lut = ReadCubeLut(path);
    if (!lut) {
        logger::warning("cannot open the given lut file!");
        return;
    }
    if (lut->size == 0) {
        // No lattice can be made of no rows; keep what this transform holds.
        logger::warning("the given lut file holds no lut data: {}", path);
        return;
    }
    const uint32_t n = lut->size;
    compute::Volume<float> newLattice =
        device.create_volume<float>(compute::PixelStorage::FLOAT4, compute::uint3{n, n, n}, 1u);
    compute::Stream stream = device.create_stream();
    stream << newLattice.copy_from(lut->texels.data());

    compute::ShaderOption option;
    option.enable_cache = true;
    option.enable_fast_math = true;
    option.enable_debug_info = false;
    option.name = "lut_transform";
    // The table is an argument rather than a capture, and ApplyLattice takes its size from the
    // view, so nothing in the kernel depends on the file read.
    ApplyShader newShader = device.compile<1>(
        [](compute::VolumeView<float> table, compute::BufferView<compute::float4> image) {
            const uint32_t i = compute::dispatch_x();
            image.write(i, ApplyLattice(table, image.read(i)));
        },
        option, compute::uint3{256u, 1u, 1u});
    stream << compute::synchronize(); // the rows are read before they go out of scope

    // Both members are replaced only after the upload and the compilation are done, so an early
    // return above leaves the previous table and shader working together.
    lattice = std::move(newLattice);
    shader = std::move(newShader);
}

compute::Command LUTTransform::Transform(compute::BufferView<compute::float4> image) const {
    if (!lattice || !shader) return compute::Command{[] {}, "lut skipped"};
    return shader(lattice.view(0), image).dispatch(static_cast<uint32_t>(image.size()));
}

} // namespace orvane

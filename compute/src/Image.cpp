/*
 * Lays out the memory of a 2D image or a volume: all mip levels sit back to back in one
 * allocation, and a table of byte offsets finds each of them.
 */
#include <orvane/compute/Image.h>

#include <string>

namespace orvane::compute::internal {

std::unique_ptr<TextureStorage> make_texture_storage(PixelStorage storage, uint3 size, uint dimension, uint levels,
                                                     bool float_elements) {
    const char *what = dimension == 2 ? "image" : "volume";
    ORVANE_COMPUTE_CHECK(float_elements || is_integer_storage(storage),
                         "an image of int or uint elements needs an integer pixel storage");
    ORVANE_COMPUTE_CHECK(dimension == 2 || !is_block_compressed(storage), "volumes cannot be block-compressed");
    const uint full = max_mip_levels(size);
    // A level count outside 1 to full is clamped with a warning instead of failing: where the full
    // chain has 9 levels, 0 becomes 1 and 20 becomes 9.
    if (levels == 0u || levels > full) {
        log(LogLevel::warning, std::string{what} + " of " + std::to_string(size.x) + " x " + std::to_string(size.y) +
                                   (dimension == 3 ? " x " + std::to_string(size.z) : std::string{}) + " asked for " +
                                   std::to_string(levels) + " mip levels; using " +
                                   std::to_string(levels == 0u ? 1u : full));
        levels = levels == 0u ? 1u : full;
    }
    auto t = std::make_unique<TextureStorage>();
    t->storage = storage;
    t->size = dimension == 2 ? uint3{size.x, size.y, 1u} : size;
    t->dimension = dimension;
    t->levels = levels;
    // Each entry is the byte where a level starts, so the entry after the last level is the total
    // size, which the allocation below takes.
    for (uint l = 0; l < levels; ++l) t->offsets[l + 1] = t->offsets[l] + level_size_bytes(storage, t->level_size(l));
    t->memory = std::make_unique<Allocation>(t->offsets[levels]);
    return t;
}

} // namespace orvane::compute::internal

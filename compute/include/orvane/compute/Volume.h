/*
 * Holds three-dimensional texel data and gives typed access to its levels. Volume owns the
 * storage, and view() returns a VolumeView that points into one level without owning it, so the
 * storage must outlive its views. Reads, writes and copies called on the volume itself go through
 * the view of level 0.
 */
#pragma once
// 3-D textures with mip levels: the volume counterpart of Image (see Image.h
// for memory layout, element types and ownership). Levels are slices of
// tightly packed rows, z after y after x; volumes have no block-compressed
// storages.

#include <orvane/compute/Image.h>

namespace orvane::compute {

// One level of a volume.
template <typename T>
class VolumeView : public internal::LevelView<uint3, VolumeView<T>> {
    static_assert(internal::is_texel_element_v<T>, "volume elements are float, int or uint");
    using Base = internal::LevelView<uint3, VolumeView<T>>;

public:
    using value_type = T;
    VolumeView() noexcept = default;
    VolumeView(std::byte *data, uint3 size, PixelStorage storage, uint level = 0u) noexcept
        : Base{data, size, storage, level} {}

    // ---- kernel side ----
    Vector<T, 4> read(uint3 coord) const noexcept {
        // Coordinates are unsigned, so one comparison per axis covers both ends: -1 converted to
        // uint is 4294967295 and fails. For a size of {4, 4, 2} the last valid coordinate is {3,
        // 3, 1}.
        ORVANE_COMPUTE_CHECK(all(coord < this->_size), "volume read out of bounds");
        return internal::read_texel<T>(this->_storage, this->_data, this->_size, coord);
    }
    // const because the view is a handle: the texels change, its pointer and size do not.
    void write(uint3 coord, const Vector<T, 4> &v) const noexcept {
        ORVANE_COMPUTE_CHECK(all(coord < this->_size), "volume write out of bounds");
        internal::write_texel<T>(this->_storage, this->_data, this->_size, coord, v);
    }
};

template <typename T>
class Volume {
    static_assert(internal::is_texel_element_v<T>, "volume elements are float, int or uint");

public:
    using value_type = T;
    Volume() = default;
    Volume(PixelStorage storage, uint3 size, uint mip_levels = 1u)
        : _texture{internal::make_texture_storage(storage, size, 3u, mip_levels, std::is_same_v<T, float>)} {}
    // Accepts other integer types, such as a plain int. The cast to uint makes the delegated call
    // choose the non-template constructor above; without it this constructor would select itself
    // again.
    template <std::integral L>
    Volume(PixelStorage storage, uint3 size, L mip_levels) : Volume{storage, size, static_cast<uint>(mip_levels)} {}
    template <std::integral W, std::integral H, std::integral D, std::integral L = uint>
    Volume(PixelStorage storage, W width, H height, D depth, L mip_levels = 1u)
        : Volume{storage, uint3{static_cast<uint>(width), static_cast<uint>(height), static_cast<uint>(depth)},
                 static_cast<uint>(mip_levels)} {}
    // A move hands over the pointer and leaves the storage where it is, so views taken earlier
    // still point to it; the source becomes empty.
    Volume(Volume &&) noexcept = default;
    Volume &operator=(Volume &&) noexcept = default;

    explicit operator bool() const noexcept { return static_cast<bool>(_texture); }
    uint3 size() const noexcept { return _texture ? _texture->size : uint3{0u}; }
    PixelStorage storage() const noexcept { return _texture ? _texture->storage : PixelStorage::FLOAT4; }
    uint mip_levels() const noexcept { return _texture ? _texture->levels : 0u; }
    uint3 level_size(uint level) const noexcept { return mip_level_size(size(), level); }
    size_t level_size_bytes(uint level) const noexcept {
        return _texture && level < _texture->levels ? _texture->level_bytes(level) : 0u;
    }
    // offsets has one entry more than there are levels, and the last one is where the final level
    // ends: with 3 levels the total is offsets[3].
    size_t size_bytes() const noexcept { return _texture ? _texture->offsets[_texture->levels] : 0u; }

    // When execution continues past a failed check, the caller gets a default-constructed view.
    VolumeView<T> view(uint level = 0u) const noexcept {
        ORVANE_COMPUTE_CHECK(_texture && level < _texture->levels, "volume level out of range");
        if (!_texture || level >= _texture->levels) return {};
        return VolumeView<T>{_texture->level_data(level), level_size(level), _texture->storage, level};
    }
    VolumeView<T> level(uint i) const noexcept { return view(i); }
    operator VolumeView<T>() const noexcept { return view(0u); }

    Vector<T, 4> read(uint3 coord) const noexcept { return view().read(coord); }
    void write(uint3 coord, const Vector<T, 4> &v) const noexcept { view().write(coord, v); }
    Command copy_from(const void *host) const { return view().copy_from(host); }
    Command copy_to(void *host) const { return view().copy_to(host); }

    // Null for an empty volume; the volume keeps ownership.
    const internal::TextureStorage *texture() const noexcept { return _texture.get(); }

private:
    std::unique_ptr<internal::TextureStorage> _texture;
};

} // namespace orvane::compute

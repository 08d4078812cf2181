#pragma once
// 2-D images with mip levels. Device memory is host memory: all levels of an
// image live in one zero-initialized allocation, level 0 first, each level
// tightly packed in its storage (rows of texels, or rows of 4 x 4 blocks for
// block-compressed storages). An image's element type T (float, int or
// uint) is what kernels read and write; see PixelFormat.h for the
// conversions. Block-compressed levels are read by decoding the texel's block
// and cannot be written texel by texel (upload blocks with copy_from).
//
// An image owns its texels and is moved, never copied; views taken from it,
// and bindless slots that refer to it, must not outlive it.

#include <orvane/compute/BlockCodec.h>
#include <orvane/compute/Buffer.h>
#include <orvane/compute/Command.h>
#include <orvane/compute/Log.h>
#include <orvane/compute/PixelFormat.h>

#include <concepts>
#include <cstring>
#include <memory>
#include <type_traits>

namespace orvane::compute {

namespace internal {

// The levels of one image or volume. Held by its owner through a unique
// pointer so that its address stays put when the owner moves; bindless slots
// keep that address.
struct TextureStorage {
    static constexpr uint max_levels = 32;
    PixelStorage storage = PixelStorage::BYTE4;
    uint3 size{0u};     // level 0; z is 1 for images
    uint dimension = 2; // 2 or 3
    uint levels = 0;
    size_t offsets[max_levels + 1] = {}; // byte offset of each level; offsets[levels] is the total
    std::unique_ptr<Allocation> memory;

    std::byte *level_data(uint l) const noexcept { return static_cast<std::byte *>(memory->data) + offsets[l]; }
    size_t level_bytes(uint l) const noexcept { return offsets[l + 1] - offsets[l]; }
    uint3 level_size(uint l) const noexcept {
        return dimension == 2 ? uint3{mip_level_size(size.xy(), l), 1u} : mip_level_size(size, l);
    }
};

// Validates the request (integer element types need an integer storage,
// volumes an uncompressed one; the level count is clamped to the full chain
// with a warning) and allocates the zeroed levels.
std::unique_ptr<TextureStorage> make_texture_storage(PixelStorage storage, uint3 size, uint dimension, uint levels,
                                                     bool float_elements);

// Texel c of a level of the given size, converted to the element type.
template <typename T>
inline Vector<T, 4> read_texel(PixelStorage s, const std::byte *level, uint3 size, uint3 c) noexcept {
    if (is_block_compressed(s)) {
        const size_t bw = (size.x + 3u) / 4u, bh = (size.y + 3u) / 4u;
        const std::byte *block = level + ((c.z * bh + c.y / 4u) * bw + c.x / 4u) * bytes_per_block(s);
        const float4 f = decode_block_texel(s, block, (c.y % 4u) * 4u + c.x % 4u);
        if constexpr (std::is_same_v<T, float>) return f;
        else return Vector<T, 4>{saturate_to<T>(f.x), saturate_to<T>(f.y), saturate_to<T>(f.z), saturate_to<T>(f.w)};
    }
    return load_texel<T>(s, level + ((size_t{c.z} * size.y + c.y) * size.x + c.x) * bytes_per_pixel(s));
}

template <typename T>
inline void write_texel(PixelStorage s, std::byte *level, uint3 size, uint3 c, const Vector<T, 4> &v) noexcept {
    ORVANE_COMPUTE_CHECK(!is_block_compressed(s), "texel write to a block-compressed level");
    if (is_block_compressed(s)) return;
    store_texel<T>(s, level + ((size_t{c.z} * size.y + c.y) * size.x + c.x) * bytes_per_pixel(s), v);
}

template <typename T>
constexpr bool is_texel_element_v = std::is_same_v<T, float> || std::is_same_v<T, int> || std::is_same_v<T, uint>;

} // namespace internal

namespace internal {

// What a level of an image or a volume is on the host: its bytes, size and
// storage, and copies of the level's tightly packed bytes (blocks, for
// block-compressed storages). Host memory is accessed when the stream runs
// the command.
template <typename Size, typename Derived>
class LevelView {
public:
    LevelView() noexcept = default;
    LevelView(std::byte *data, Size size, PixelStorage storage, uint level) noexcept
        : _data{data}, _size{size}, _storage{storage}, _level{level} {}

    Size size() const noexcept { return _size; }
    PixelStorage storage() const noexcept { return _storage; }
    uint level() const noexcept { return _level; }
    std::byte *data() const noexcept { return _data; }
    size_t size_bytes() const noexcept { return level_size_bytes(_storage, _size); }
    bool valid() const noexcept { return _data != nullptr || size_bytes() == 0; }

    Command copy_from(const void *host) const { return copy_command(_data, host, size_bytes(), "upload"); }
    Command copy_to(void *host) const { return copy_command(host, _data, size_bytes(), "download"); }
    // Level-to-level copy; both must have the same size and storage.
    Command copy_from(const Derived &src) const {
        const bool same = all(src.size() == _size) && src.storage() == _storage;
        ORVANE_COMPUTE_CHECK(same, "texture copy between levels of different size or storage");
        if (!same) return Command{[] {}, "copy"};
        return copy_command(_data, src.data(), size_bytes(), "copy");
    }
    // From / to the first size_bytes() bytes of a buffer (which must hold them).
    template <typename U>
    Command copy_from(BufferView<U> src) const {
        ORVANE_COMPUTE_CHECK(src.size_bytes() >= size_bytes(), "buffer too small for the texture level");
        if (src.size_bytes() < size_bytes()) return Command{[] {}, "copy"};
        return copy_command(_data, src.data(), size_bytes(), "copy");
    }
    template <typename U>
    Command copy_to(BufferView<U> dst) const {
        ORVANE_COMPUTE_CHECK(dst.size_bytes() >= size_bytes(), "buffer too small for the texture level");
        if (dst.size_bytes() < size_bytes()) return Command{[] {}, "copy"};
        return copy_command(dst.data(), _data, size_bytes(), "copy");
    }

protected:
    std::byte *_data = nullptr;
    Size _size{0u};
    PixelStorage _storage = PixelStorage::BYTE4;
    uint _level = 0;
};

} // namespace internal

// One level of an image: kernel-side texel access and host copies of the
// level's bytes.
template <typename T>
class ImageView : public internal::LevelView<uint2, ImageView<T>> {
    static_assert(internal::is_texel_element_v<T>, "image elements are float, int or uint");
    using Base = internal::LevelView<uint2, ImageView<T>>;

public:
    using value_type = T;
    ImageView() noexcept = default;
    ImageView(std::byte *data, uint2 size, PixelStorage storage, uint level = 0u) noexcept
        : Base{data, size, storage, level} {}

    // ---- kernel side ----
    Vector<T, 4> read(uint2 coord) const noexcept {
        ORVANE_COMPUTE_CHECK(coord.x < this->_size.x && coord.y < this->_size.y, "image read out of bounds");
        return internal::read_texel<T>(this->_storage, this->_data, uint3{this->_size, 1u}, uint3{coord, 0u});
    }
    void write(uint2 coord, const Vector<T, 4> &v) const noexcept {
        ORVANE_COMPUTE_CHECK(coord.x < this->_size.x && coord.y < this->_size.y, "image write out of bounds");
        internal::write_texel<T>(this->_storage, this->_data, uint3{this->_size, 1u}, uint3{coord, 0u}, v);
    }
};

template <typename T>
class Image {
    static_assert(internal::is_texel_element_v<T>, "image elements are float, int or uint");

public:
    using value_type = T;
    Image() = default;
    Image(PixelStorage storage, uint2 size, uint mip_levels = 1u)
        : _texture{internal::make_texture_storage(storage, uint3{size, 1u}, 2u, mip_levels, std::is_same_v<T, float>)} {}
    template <std::integral L>
    Image(PixelStorage storage, uint2 size, L mip_levels) : Image{storage, size, static_cast<uint>(mip_levels)} {}
    template <std::integral W, std::integral H, std::integral L = uint>
    Image(PixelStorage storage, W width, H height, L mip_levels = 1u)
        : Image{storage, uint2{static_cast<uint>(width), static_cast<uint>(height)}, static_cast<uint>(mip_levels)} {}
    Image(Image &&) noexcept = default;
    Image &operator=(Image &&) noexcept = default;

    explicit operator bool() const noexcept { return static_cast<bool>(_texture); }
    uint2 size() const noexcept { return _texture ? _texture->size.xy() : uint2{0u}; }
    PixelStorage storage() const noexcept { return _texture ? _texture->storage : PixelStorage::BYTE4; }
    uint mip_levels() const noexcept { return _texture ? _texture->levels : 0u; }
    uint2 level_size(uint level) const noexcept { return mip_level_size(size(), level); }
    // Bytes of one level, tightly packed, and of all levels.
    size_t level_size_bytes(uint level) const noexcept { return level_size_bytes_of(level); }
    size_t size_bytes() const noexcept { return _texture ? _texture->offsets[_texture->levels] : 0u; }

    ImageView<T> view(uint level = 0u) const noexcept {
        ORVANE_COMPUTE_CHECK(_texture && level < _texture->levels, "image level out of range");
        if (!_texture || level >= _texture->levels) return {};
        return ImageView<T>{_texture->level_data(level), level_size(level), _texture->storage, level};
    }
    ImageView<T> level(uint i) const noexcept { return view(i); }
    operator ImageView<T>() const noexcept { return view(0u); }

    Vector<T, 4> read(uint2 coord) const noexcept { return view().read(coord); }
    void write(uint2 coord, const Vector<T, 4> &v) const noexcept { view().write(coord, v); }
    Command copy_from(const void *host) const { return view().copy_from(host); }
    Command copy_to(void *host) const { return view().copy_to(host); }

    // The levels, for bindless slots and samplers; null for an empty image.
    const internal::TextureStorage *texture() const noexcept { return _texture.get(); }

private:
    size_t level_size_bytes_of(uint level) const noexcept {
        return _texture && level < _texture->levels ? _texture->level_bytes(level) : 0u;
    }
    std::unique_ptr<internal::TextureStorage> _texture;
};

} // namespace orvane::compute

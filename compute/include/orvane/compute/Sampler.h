#pragma once
// Texture sampler state and filtered sampling of 2-D and 3-D textures, as
// graphics hardware does it:
// - texel i of a level of n texels has its centre at (i + 0.5) / n;
// - POINT takes the texel under the coordinate; LINEAR_POINT blends the 2 x 2
//   (2 x 2 x 2) texels around it with weights from the fractional position
//   of (coordinate * n - 0.5); both use the nearest mip level,
//   floor(level + 0.5);
// - LINEAR_LINEAR also blends the two levels around a fractional level;
//   ANISOTROPIC is sampled as LINEAR_LINEAR (isotropic, the level chosen by
//   the longer side of the footprint);
// - the address mode applies to every axis: EDGE clamps to the edge texel,
//   REPEAT wraps, MIRROR wraps mirrored on every other repetition, ZERO reads
//   outside texels as zero (alpha too);
// - sample_grad picks the level log2 of the longer of the two footprint
//   sides (the derivatives scaled by the level-0 size); levels are clamped
//   to the chain. A NaN coordinate is sampled as 0.
//
// Tex2D and Tex3D are the kernel-side handles of a texture with its
// sampler, as bindless slots give them out; they refer to the texture's
// levels and must not outlive the image or volume.

#include <orvane/compute/Image.h>
#include <orvane/compute/Volume.h>

#include <cstdint>

namespace orvane::compute {

class TextureSampler {
public:
    enum class Filter : uint8_t { POINT, LINEAR_POINT, LINEAR_LINEAR, ANISOTROPIC };
    enum class Address : uint8_t { EDGE, REPEAT, MIRROR, ZERO };

    constexpr TextureSampler() noexcept = default;
    constexpr TextureSampler(Filter filter, Address address) noexcept : _filter{filter}, _address{address} {}
    constexpr Filter filter() const noexcept { return _filter; }
    constexpr Address address() const noexcept { return _address; }
    constexpr bool operator==(const TextureSampler &) const noexcept = default;

    static constexpr TextureSampler point_edge() noexcept { return {Filter::POINT, Address::EDGE}; }
    static constexpr TextureSampler point_repeat() noexcept { return {Filter::POINT, Address::REPEAT}; }
    static constexpr TextureSampler point_mirror() noexcept { return {Filter::POINT, Address::MIRROR}; }
    static constexpr TextureSampler point_zero() noexcept { return {Filter::POINT, Address::ZERO}; }
    static constexpr TextureSampler linear_point_edge() noexcept { return {Filter::LINEAR_POINT, Address::EDGE}; }
    static constexpr TextureSampler linear_point_repeat() noexcept { return {Filter::LINEAR_POINT, Address::REPEAT}; }
    static constexpr TextureSampler linear_point_mirror() noexcept { return {Filter::LINEAR_POINT, Address::MIRROR}; }
    static constexpr TextureSampler linear_point_zero() noexcept { return {Filter::LINEAR_POINT, Address::ZERO}; }
    static constexpr TextureSampler linear_linear_edge() noexcept { return {Filter::LINEAR_LINEAR, Address::EDGE}; }
    static constexpr TextureSampler linear_linear_repeat() noexcept { return {Filter::LINEAR_LINEAR, Address::REPEAT}; }
    static constexpr TextureSampler linear_linear_mirror() noexcept { return {Filter::LINEAR_LINEAR, Address::MIRROR}; }
    static constexpr TextureSampler linear_linear_zero() noexcept { return {Filter::LINEAR_LINEAR, Address::ZERO}; }
    static constexpr TextureSampler anisotropic_edge() noexcept { return {Filter::ANISOTROPIC, Address::EDGE}; }
    static constexpr TextureSampler anisotropic_repeat() noexcept { return {Filter::ANISOTROPIC, Address::REPEAT}; }
    static constexpr TextureSampler anisotropic_mirror() noexcept { return {Filter::ANISOTROPIC, Address::MIRROR}; }
    static constexpr TextureSampler anisotropic_zero() noexcept { return {Filter::ANISOTROPIC, Address::ZERO}; }

private:
    Filter _filter = Filter::POINT;
    Address _address = Address::EDGE;
};
static_assert(sizeof(TextureSampler) == 2);

namespace internal {
// Filtered value of a texture at uvw (z ignored for 2-D) and level.
float4 sample_texture(const TextureStorage &texture, TextureSampler sampler, float3 uvw, float level) noexcept;
// The level of a footprint whose sides are dpdx and dpdy (in texture coordinates).
float footprint_level(const TextureStorage &texture, float3 dpdx, float3 dpdy) noexcept;
} // namespace internal

// Kernel-side handle of a 2-D texture and its sampler. An empty handle
// samples and reads zero.
class Tex2D {
public:
    Tex2D() noexcept = default;
    Tex2D(const internal::TextureStorage *texture, TextureSampler sampler) noexcept
        : _texture{texture}, _sampler{sampler} {}
    Tex2D(const Image<float> &image, TextureSampler sampler) noexcept : Tex2D{image.texture(), sampler} {}

    float4 sample(float2 uv) const noexcept { return sample(uv, 0.0f); }
    float4 sample(float2 uv, float level) const noexcept {
        return _texture ? internal::sample_texture(*_texture, _sampler, float3{uv, 0.5f}, level) : float4{0.0f};
    }
    float4 sample_grad(float2 uv, float2 dpdx, float2 dpdy) const noexcept {
        if (!_texture) return float4{0.0f};
        return sample(uv, internal::footprint_level(*_texture, float3{dpdx, 0.0f}, float3{dpdy, 0.0f}));
    }
    // Texel access without filtering; the coordinate must lie in the level.
    float4 read(uint2 coord, uint level = 0u) const noexcept {
        if (!_texture) return float4{0.0f};
        ORVANE_COMPUTE_CHECK(level < _texture->levels, "texture level out of range");
        const uint3 size = _texture->level_size(level);
        ORVANE_COMPUTE_CHECK(coord.x < size.x && coord.y < size.y, "texture read out of bounds");
        if (level >= _texture->levels || coord.x >= size.x || coord.y >= size.y) return float4{0.0f};
        return internal::read_texel<float>(_texture->storage, _texture->level_data(level), size, uint3{coord, 0u});
    }
    uint2 size(uint level = 0u) const noexcept { return _texture ? _texture->level_size(level).xy() : uint2{0u}; }
    uint mip_levels() const noexcept { return _texture ? _texture->levels : 0u; }
    TextureSampler sampler() const noexcept { return _sampler; }
    bool valid() const noexcept { return _texture != nullptr; }

private:
    const internal::TextureStorage *_texture = nullptr;
    TextureSampler _sampler;
};

// Kernel-side handle of a 3-D texture and its sampler.
class Tex3D {
public:
    Tex3D() noexcept = default;
    Tex3D(const internal::TextureStorage *texture, TextureSampler sampler) noexcept
        : _texture{texture}, _sampler{sampler} {}
    Tex3D(const Volume<float> &volume, TextureSampler sampler) noexcept : Tex3D{volume.texture(), sampler} {}

    float4 sample(float3 uvw) const noexcept { return sample(uvw, 0.0f); }
    float4 sample(float3 uvw, float level) const noexcept {
        return _texture ? internal::sample_texture(*_texture, _sampler, uvw, level) : float4{0.0f};
    }
    float4 sample_grad(float3 uvw, float3 dpdx, float3 dpdy) const noexcept {
        if (!_texture) return float4{0.0f};
        return sample(uvw, internal::footprint_level(*_texture, dpdx, dpdy));
    }
    float4 read(uint3 coord, uint level = 0u) const noexcept {
        if (!_texture) return float4{0.0f};
        ORVANE_COMPUTE_CHECK(level < _texture->levels, "texture level out of range");
        const uint3 size = _texture->level_size(level);
        ORVANE_COMPUTE_CHECK(all(coord < size), "texture read out of bounds");
        if (level >= _texture->levels || !all(coord < size)) return float4{0.0f};
        return internal::read_texel<float>(_texture->storage, _texture->level_data(level), size, coord);
    }
    uint3 size(uint level = 0u) const noexcept { return _texture ? _texture->level_size(level) : uint3{0u}; }
    uint mip_levels() const noexcept { return _texture ? _texture->levels : 0u; }
    TextureSampler sampler() const noexcept { return _sampler; }
    bool valid() const noexcept { return _texture != nullptr; }

private:
    const internal::TextureStorage *_texture = nullptr;
    TextureSampler _sampler;
};

} // namespace orvane::compute

#pragma once
// The records of one photon pass: the photon a path leaves at a caustic
// receiver, the kd-tree node that carries its position (and leads back to
// the photon through its index), the store that holds a pass's photons as a
// structure of arrays, and the start of a photon path that emission
// sampling hands to the tracing kernel.
//
// Every store of the separable integrator holds kPhotonCapacity photons:
// the emission dispatch, the store bound, the tree and the gather's
// normalisation all use that number.

#include <orvane/compute/Buffer.h>
#include <orvane/compute/Math.h>

#include <bit>
#include <cstdint>
#include <cstring>

namespace orvane {

inline constexpr uint32_t kPhotonCapacity = 1u << 20;

// Kernel record; the field order is fixed.
struct Photon {
    // Power at the store point: emitted power over the emission pdf, times
    // every BSDF weight of the path.
    compute::float3 radiance{};
    // Away from the surface, back toward where the photon came from.
    compute::float3 dir{};
    // The store point, moved off the surface along the geometric normal.
    compute::float3 pos{};
    // The first surface hit of the photon's path (what the guiding learns).
    compute::float3 initialPos{};
    // 1 / the area density of that first hit.
    float pdf = 0.0f;
    uint32_t lightIdx = 0;
};

// Whether a path's photon of this power is stored: none with a NaN or a
// negative channel.
inline bool StorablePower(const compute::float3 &power) noexcept {
    return !(compute::any(compute::isnan(power)) || compute::any(power < compute::float3{0.0f}));
}

// xyz: the photon's position; w: the bits of its index in the store. The
// tree builder moves whole nodes, so the index travels with the position.
struct alignas(16) PhotonTreeNode {
    compute::float4 data{};

    compute::float3 Position() const noexcept { return data.xyz(); }
    uint32_t PhotonIndex() const noexcept { return std::bit_cast<uint32_t>(data.w); }
    static PhotonTreeNode Of(const compute::float3 &p, uint32_t index) noexcept {
        return PhotonTreeNode{compute::float4{p.x, p.y, p.z, std::bit_cast<float>(index)}};
    }
};
static_assert(sizeof(PhotonTreeNode) == 16 && alignof(PhotonTreeNode) == 16);

// The start of a photon path, and its running state while it is traced:
// position and direction are the current ray, power the carried power.
struct PhotonSample {
    compute::float3 position{};
    compute::float3 direction{};
    compute::float3 power{};
    // xyz the first hit, w the reciprocal area density of it.
    compute::float4 firstHit{};
    // Density of the emitted ray (solid angle times area, or area alone).
    float pdf = 0.0f;
    uint32_t lightIndex = 0;
    // Bit g set: the light reaches objects of light-link set g.
    uint32_t lightMask = 0;
};

// The photons of one pass as a structure of arrays over one buffer of 14
// words per photon, so that the gather reads only the fields it needs:
// radiance, dir, pos and initialPos take three words per photon each, pdf
// and lightIdx one. Kernel-side access is by photon index; the caller keeps
// the index below Capacity().
class PhotonStore {
public:
    static constexpr uint32_t kWordsPerPhoton = 14;

    PhotonStore() = default;
    explicit PhotonStore(uint32_t capacity) : words(size_t{kWordsPerPhoton} * capacity), capacity{capacity} {}

    uint32_t Capacity() const noexcept { return capacity; }
    const compute::Buffer<uint32_t> &Words() const noexcept { return words; }

    void Write(uint32_t i, const Photon &p) const noexcept {
        Write3(0u, i, p.radiance);
        Write3(3u, i, p.dir);
        Write3(6u, i, p.pos);
        Write3(9u, i, p.initialPos);
        Column(12u)[i] = std::bit_cast<uint32_t>(p.pdf);
        Column(13u)[i] = p.lightIdx;
    }
    Photon Read(uint32_t i) const noexcept {
        return Photon{Radiance(i), Dir(i), Pos(i), InitialPos(i), std::bit_cast<float>(Column(12u)[i]), LightIdx(i)};
    }
    compute::float3 Radiance(uint32_t i) const noexcept { return Read3(0u, i); }
    compute::float3 Dir(uint32_t i) const noexcept { return Read3(3u, i); }
    compute::float3 Pos(uint32_t i) const noexcept { return Read3(6u, i); }
    compute::float3 InitialPos(uint32_t i) const noexcept { return Read3(9u, i); }
    uint32_t LightIdx(uint32_t i) const noexcept { return Column(13u)[i]; }
    // Moves the photons [from, from + count) to [to, to + count), column by
    // column; the two ranges may overlap. The caller keeps both below
    // Capacity().
    void Move(uint32_t to, uint32_t from, uint32_t count) const noexcept {
        if (count == 0u || to == from) return;
        for (uint32_t k = 0; k < kWordsPerPhoton; ++k)
            std::memmove(Column(k) + to, Column(k) + from, size_t{count} * sizeof(uint32_t));
    }

private:
    // Word column k holds word k of every photon.
    uint32_t *Column(uint32_t k) const noexcept { return words.data() + size_t{k} * capacity; }
    void Write3(uint32_t k, uint32_t i, const compute::float3 &v) const noexcept {
        Column(k)[i] = std::bit_cast<uint32_t>(v.x);
        Column(k + 1u)[i] = std::bit_cast<uint32_t>(v.y);
        Column(k + 2u)[i] = std::bit_cast<uint32_t>(v.z);
    }
    compute::float3 Read3(uint32_t k, uint32_t i) const noexcept {
        return compute::float3{std::bit_cast<float>(Column(k)[i]), std::bit_cast<float>(Column(k + 1u)[i]),
                               std::bit_cast<float>(Column(k + 2u)[i])};
    }

    compute::Buffer<uint32_t> words;
    uint32_t capacity = 0;
};

} // namespace orvane

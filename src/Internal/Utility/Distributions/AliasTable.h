#pragma once
// Walker alias tables: constant-time draws from a discrete distribution, one
// entry read and one comparison per draw whatever the number of entries.
//
// AliasTable builds the entries on the host from a probability mass
// function (non-negative, summing to 1; the table does not normalise).
// Users copy the entries into the form their kernels read and drop the
// table: a fixed array (the pixel filter), the texels of a float4 image
// (Distribution2D) or a buffer (light selection). Every entry carries the
// mass of its own index and of its alias, so a draw reports the mass of the
// index it returns without a second read.
//
// The construction fixes every entry exactly (two LIFO stacks, the last
// small index paired with the last large one, the reduced large index taken
// again at once), so tables built from the same weights are identical
// wherever they are built. Indices left on either stack when the other runs
// empty return themselves: that absorbs the rounding of the reductions.
// Weights that are all zero leave every entry returning itself with mass 0.
//
// Draws convert to an index with float_to_uint and clamp to the last entry,
// so a NaN or out-of-range number still draws a valid entry. A table must
// hold at least one entry to be drawn from.

#include "Internal/Utility/KernelConversion.h"

#include <orvane/compute/Buffer.h>
#include <orvane/compute/Math.h>

#include <cstdint>
#include <vector>

namespace orvane {

// Kernel record and texel layout of Distribution2D images; the field order
// is fixed. aliasProbability is the chance of leaving the entry for its
// alias (0: the entry always returns itself).
struct AliasEntry {
    uint32_t aliasIdx = 0;
    float aliasProbability = 0.0f;
    float entryPdf = 0.0f; // mass of this entry's own index
    float aliasPdf = 0.0f; // mass of the alias index

    // Fills the entry from a texel into which the 16-byte record was copied
    // byte for byte: x carries aliasIdx's bits, reinterpreted and never
    // converted, so indices above 2^24 come back exactly.
    void from_float4(const compute::float4 &v) noexcept {
        aliasIdx = compute::as<uint32_t>(v.x);
        aliasProbability = v.y;
        entryPdf = v.z;
        aliasPdf = v.w;
    }
};
static_assert(sizeof(AliasEntry) == 16 && alignof(AliasEntry) == 4);

class AliasTable {
public:
    // One entry per weight, in input order.
    explicit AliasTable(const std::vector<float> &weights);

    std::vector<AliasEntry> entries;
};

namespace detail_alias {
inline constexpr float kUpper = 0.99999f; // keeps u * n below n
inline constexpr float kLower = 1e-5f;

inline uint32_t Cell(float u, uint32_t n) noexcept {
    const uint32_t i = float_to_uint(compute::min(u, kUpper) * static_cast<float>(n));
    return compute::min(i, n - 1u);
}
} // namespace detail_alias

// Draws from a table held in a fixed array (anything indexable by an
// unsigned index that outlives the sampler: std::array, std::vector). One
// uniform number picks the entry and decides for the alias; the part of it
// the draw did not use comes back remapped to [0, 1) for a continuous
// choice inside the drawn cell.
template <typename Holder>
class AliasTableArraySampler {
public:
    AliasTableArraySampler(const Holder &table, uint32_t count) noexcept : count{count}, table{table} {}

    void Sample(float u, uint32_t &index, float &pdf, float &uRemapped) const noexcept {
        const float n = static_cast<float>(count);
        const uint32_t i = detail_alias::Cell(u, count);
        const AliasEntry &e = table[i];
        // The fraction comes from the unclamped u; the clamp keeps the
        // remapped number inside [0, 1).
        const float f = compute::clamp(u * n - static_cast<float>(i), detail_alias::kLower, detail_alias::kUpper);
        if (f < e.aliasProbability) {
            index = e.aliasIdx;
            pdf = e.aliasPdf;
            uRemapped = f / e.aliasProbability;
        } else {
            index = i;
            pdf = e.entryPdf;
            uRemapped = (f - e.aliasProbability) / (1.0f - e.aliasProbability);
        }
    }

private:
    uint32_t count;
    const Holder &table;
};

// Draws from a table in a buffer: u.x picks the entry, u.y decides between
// the entry and its alias.
class AliasTableBufferSampler {
public:
    AliasTableBufferSampler(compute::BufferView<AliasEntry> buffer, uint32_t count) noexcept
        : buffer{buffer}, count{count} {}

    void Sample(const compute::float2 &u, uint32_t &index, float &pdf) const noexcept {
        const uint32_t i = detail_alias::Cell(u.x, count);
        const AliasEntry e = buffer.read(i);
        const bool alias = u.y < e.aliasProbability;
        index = compute::select(i, e.aliasIdx, alias);
        pdf = compute::select(e.entryPdf, e.aliasPdf, alias);
    }

private:
    compute::BufferView<AliasEntry> buffer;
    uint32_t count;
};

} // namespace orvane

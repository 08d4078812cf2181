#include "Integrator/Internal/LightSampler/LightVisibilityCache.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include <sys/mman.h>

namespace orvane {

void LightVisibilityCache::FreeCounts::operator()(uint32_t *p) const noexcept { std::free(p); }

// The table (64 MiB) is read at random positions by every candidate of every
// light sample; on 4 KiB pages nearly every read misses the address cache.
// It is placed on 2 MiB boundaries and the kernel is asked for huge pages
// (a request only: without them the table works the same).
std::unique_ptr<uint32_t[], LightVisibilityCache::FreeCounts> LightVisibilityCache::AllocateCounts() {
    constexpr size_t kHugePage = size_t{2} << 20;
    const size_t bytes = 2u * size_t{kPairs} * sizeof(uint32_t);
    const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void *memory = std::aligned_alloc(kHugePage, rounded);
    if (memory == nullptr) throw std::bad_alloc{};
    (void)madvise(memory, rounded, MADV_HUGEPAGE);
    std::memset(memory, 0, rounded);
    return std::unique_ptr<uint32_t[], FreeCounts>{static_cast<uint32_t *>(memory)};
}

float LightVisibilityCache::CellSizeFor(float diagonal) noexcept {
    // log10 of a zero (or non-finite) diagonal has no meaning.
    if (!(diagonal >= 1e-6f) || !std::isfinite(diagonal)) return 1.0f;
    const float k = std::round(2.0f * std::log10(diagonal / 64.0f));
    return std::pow(10.0f, k * 0.5f);
}

void LightVisibilityCache::SetIdentitySlots() noexcept {
    for (uint32_t cell = 0; cell < kCells; ++cell) slots[cell] = cell;
}

void LightVisibilityCache::SetLeadingCells(const std::vector<uint32_t> &leading) {
    std::array<bool, kCells> placed{};
    uint32_t next = 0;
    for (const uint32_t cell : leading) {
        if (cell >= kCells || placed[cell]) continue;
        placed[cell] = true;
        slots[cell] = next++;
    }
    for (uint32_t cell = 0; cell < kCells; ++cell)
        if (!placed[cell]) slots[cell] = next++;
}

void LightVisibilityCache::Reset(const compute::float3 &sceneLower, const compute::float3 &sceneUpper) {
    counts = AllocateCounts();
    SetIdentitySlots();
    const float D = compute::length(sceneUpper - sceneLower);
    sceneDiagonal = std::isfinite(D) ? D : 1.0f;
    sceneCenter = (sceneLower + sceneUpper) * 0.5f;
    cellSize = CellSizeFor(D);
    invCellSize = 1.0f / cellSize;
}

void LightVisibilityCache::Reset(const compute::float3 &centre, float diagonal, float cell) {
    counts = AllocateCounts();
    SetIdentitySlots();
    sceneCenter = centre;
    sceneDiagonal = diagonal;
    cellSize = cell;
    invCellSize = 1.0f / cell;
}

} // namespace orvane

#include "Integrator/Internal/LightSampler/LightVisibilityCache.h"

#include <orvane/compute/Command.h>
#include <orvane/compute/Stream.h>
#include <orvane/compute/Tasks.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include <sys/mman.h>

namespace orvane {

namespace {

constexpr size_t kCountBytes = 2u * size_t{LightVisibilityCache::kPairs} * sizeof(uint32_t);

} // namespace

void LightVisibilityCache::FreeCounts::operator()(uint32_t *p) const noexcept { std::free(p); }

// The table (64 MiB) is read at random positions by every candidate of every
// light sample; on 4 KiB pages nearly every read misses the address cache.
// It is placed on 2 MiB boundaries and the kernel is asked for huge pages
// (a request only: without them the table works the same).
std::unique_ptr<uint32_t[], LightVisibilityCache::FreeCounts> LightVisibilityCache::AllocateCounts() {
    constexpr size_t kHugePage = size_t{2} << 20;
    const size_t rounded = (kCountBytes + kHugePage - 1) / kHugePage * kHugePage;
    void *memory = std::aligned_alloc(kHugePage, rounded);
    if (memory == nullptr) throw std::bad_alloc{};
    (void)madvise(memory, rounded, MADV_HUGEPAGE);
    std::memset(memory, 0, rounded);
    return std::unique_ptr<uint32_t[], FreeCounts>{static_cast<uint32_t *>(memory)};
}

LightVisibilityCache::LazyCounts::LazyCounts() {
    void *mapped = mmap(nullptr, kCountBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc{};
    // Written sparsely: on huge pages a few records would take all of it.
    (void)madvise(mapped, kCountBytes, MADV_NOHUGEPAGE);
    memory = static_cast<uint32_t *>(mapped);
}

LightVisibilityCache::LazyCounts::~LazyCounts() { munmap(memory, kCountBytes); }

// A private anonymous mapping reads as zero again once its pages are
// dropped; should the system refuse, the counts are cleared by hand.
void LightVisibilityCache::LazyCounts::Release() noexcept {
    if (madvise(memory, kCountBytes, MADV_DONTNEED) != 0) std::memset(memory, 0, kCountBytes);
}

void LightVisibilityCache::RecordBeyondList(uint32_t key, bool unoccluded) const noexcept {
    uint32_t *entry = beyondList->data() + 2u * size_t{key};
    std::atomic_ref<uint32_t>(entry[1]).fetch_add(1u, std::memory_order_relaxed);
    if (unoccluded) std::atomic_ref<uint32_t>(entry[0]).fetch_add(1u, std::memory_order_relaxed);
}

void LightVisibilityCache::MergePass(compute::Stream *stream) {
    if (!counts) return;
    if (stream != nullptr) *stream << compute::Command{[this] { Merge(); }, "visibility merge"};
    else Merge();
}

void LightVisibilityCache::Merge() {
    const uint64_t size = pass->size.load(std::memory_order_relaxed);
    if (size == 0u) return;
    const uint32_t listed = static_cast<uint32_t>(std::min<uint64_t>(size, kPassRecords));
    for (uint32_t i = 0; i < listed; ++i) {
        const uint32_t entry = pass->entries[i];
        const size_t key = entry >> 1u;
        counts[2u * key] += entry & 1u;
        counts[2u * key + 1u] += 1u;
    }
    if (size > kPassRecords) {
        // Every entry of the table beyond the list, in parallel: each chunk
        // adds to its own entries only.
        const uint32_t *beyond = beyondList->data();
        uint32_t *merged = counts.get();
        compute::parallel_for(0, kPairs, size_t{1} << 16, [beyond, merged](size_t first, size_t last) {
            for (size_t key = first; key < last; ++key) {
                if (beyond[2u * key + 1u] == 0u) continue;
                merged[2u * key] += beyond[2u * key];
                merged[2u * key + 1u] += beyond[2u * key + 1u];
            }
        });
        beyondList->Release();
    }
    pass->size.store(0u, std::memory_order_relaxed);
}

float LightVisibilityCache::CellSizeFor(float diagonal) noexcept {
    // log10 of a zero (or non-finite) diagonal has no meaning.
    if (!(diagonal >= 1e-6f) || !std::isfinite(diagonal)) return 1.0f;
    const float k = std::round(2.0f * std::log10(diagonal / 64.0f));
    return std::pow(10.0f, k * 0.5f);
}

void LightVisibilityCache::AllocateTables() {
    counts = AllocateCounts();
    // Not cleared: a record is read only below the count, so the list's
    // memory is taken only as far as passes fill it.
    pass.reset(new PassRecords);
    beyondList = std::make_unique<LazyCounts>();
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
    AllocateTables();
    SetIdentitySlots();
    const float D = compute::length(sceneUpper - sceneLower);
    sceneDiagonal = std::isfinite(D) ? D : 1.0f;
    sceneCenter = (sceneLower + sceneUpper) * 0.5f;
    cellSize = CellSizeFor(D);
    invCellSize = 1.0f / cellSize;
}

void LightVisibilityCache::Reset(const compute::float3 &centre, float diagonal, float cell) {
    AllocateTables();
    SetIdentitySlots();
    sceneCenter = centre;
    sceneDiagonal = diagonal;
    cellSize = cell;
    invCellSize = 1.0f / cell;
}

} // namespace orvane

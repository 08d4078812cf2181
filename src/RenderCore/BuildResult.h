#pragma once
// What a full rebuild returns, and the memory budget behind it. Every thread
// owns one BuildResult that the rebuild steps on that thread share:
// FullyRebuild resets it and stores the device's free memory as the budget,
// each mesh, curve set and texture is charged with an estimate of its device
// bytes before it is uploaded, and an asset that does not fit is skipped and
// named in failedAssets.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvane::compute {
class Device;
}

namespace orvane {

struct BuildResult {
    bool success = false; // every measured asset fitted into the budget
    // Ids of meshes and curve sets and names of textures that did not fit, in
    // the order they were met.
    std::vector<std::string> failedAssets;
    uint64_t textureMemory = 0;   // bytes charged for uploaded textures
    uint64_t geometryMemory = 0;  // bytes charged for uploaded meshes and curve sets
    uint64_t remainingMemory = 0; // budget left
    uint64_t freeMemory = 0;      // the device's free memory at the start of the rebuild
};

enum class BUILD_ASSET_KIND : uint32_t { GEOMETRY = 0, TEXTURE = 1 };

// The calling thread's record.
BuildResult &ThreadBuildResult();

// Starts a rebuild's budget: clears the record, stores the free memory in
// freeMemory and remainingMemory and sets success.
void ResetBuildBudget(BuildResult &result, uint64_t freeMemory);

// Charges `bytes` for the asset `name`. When they fit (an asset that needs
// exactly the remaining budget fits) they are taken from the budget, added to
// the figure of their kind, and the result is true; otherwise the name is
// appended to failedAssets, success becomes false, an error naming the asset
// and the bytes is logged, and the result is false: the caller skips the
// asset.
bool ChargeBuildBudget(BuildResult &result, const std::string &name, uint64_t bytes, BUILD_ASSET_KIND kind);

// The device's free memory in bytes, from its "free_memory" answer read as a
// plain decimal number; 2^64 - 1 (no budget) when the answer is empty, holds
// anything but digits or overflows 64 bits.
uint64_t GetDeviceFreeMemory(const compute::Device &device);

// Replaces the device's "free_memory" answer for every device (tests of the
// budget need a fixed one); std::nullopt restores the device's own.
void OverrideDeviceFreeMemory(std::optional<std::string> answer);

// The decimal reading of a free-memory answer as GetDeviceFreeMemory does it.
uint64_t ParseFreeMemoryAnswer(const std::string &answer) noexcept;

} // namespace orvane

/*
 * Keeps the memory account of a rebuild: a reset fills the calling thread's record from the
 * free-memory figure, then each charge either takes bytes from what remains or records a failure.
 * The figure passes through one decimal parser whether it comes from the device or from the
 * override.
 */
#include "RenderCore/BuildResult.h"

#include "Internal/Logger.h"

#include <orvane/compute/Device.h>

#include <limits>
#include <mutex>

namespace orvane {

namespace {

std::mutex overrideMutex;
std::optional<std::string> freeMemoryOverride;

} // namespace

BuildResult &ThreadBuildResult() {
    // Each thread gets its own record, so charging takes no lock; the reference dies with its
    // thread.
    thread_local BuildResult result;
    return result;
}

void ResetBuildBudget(BuildResult &result, uint64_t freeMemory) {
    result = BuildResult{};
    result.freeMemory = freeMemory;
    result.remainingMemory = freeMemory;
    result.success = true;
}

bool ChargeBuildBudget(BuildResult &result, const std::string &name, uint64_t bytes, BUILD_ASSET_KIND kind) {
    // Tested before the subtraction below, which would wrap around in unsigned arithmetic. A
    // refusal leaves the budget untouched, so a later, smaller asset can still fit.
    if (result.remainingMemory < bytes) {
        logger::error("{} '{}' is not uploaded: it needs about {} bytes of device memory and {} of the rebuild's {} "
                      "bytes are left.",
                      kind == BUILD_ASSET_KIND::TEXTURE ? "Texture" : "Geometry", name, bytes,
                      result.remainingMemory, result.freeMemory);
        result.failedAssets.push_back(name);
        result.success = false;
        return false;
    }
    result.remainingMemory -= bytes;
    (kind == BUILD_ASSET_KIND::TEXTURE ? result.textureMemory : result.geometryMemory) += bytes;
    return true;
}

uint64_t ParseFreeMemoryAnswer(const std::string &answer) noexcept {
    constexpr uint64_t none = std::numeric_limits<uint64_t>::max();
    if (answer.empty()) return none;
    uint64_t value = 0;
    for (const char c : answer) {
        if (c < '0' || c > '9') return none;
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        // Tests for overflow before multiplying: after 1844674407370955161 a digit 5 still passes,
        // while 6 returns the no-budget value.
        if (value > (none - digit) / 10u) return none;
        value = value * 10u + digit;
    }
    return value;
}

uint64_t GetDeviceFreeMemory(const compute::Device &device) {
    std::optional<std::string> answer;
    {
        // The lock covers only the copy; the device is asked after its release.
        std::lock_guard lock{overrideMutex};
        answer = freeMemoryOverride;
    }
    return ParseFreeMemoryAnswer(answer ? *answer : std::to_string(device.free_memory()));
}

void OverrideDeviceFreeMemory(std::optional<std::string> answer) {
    std::lock_guard lock{overrideMutex};
    freeMemoryOverride = std::move(answer);
}

} // namespace orvane

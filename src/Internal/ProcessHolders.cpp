/*
 * Defines the process-wide holders; the texture arena's size is computed from the processor count
 * during static initialization.
 */
#include "Internal/ProcessHolders.h"

#include "Internal/Utility/FileUtils.h"

#include <algorithm>

namespace orvane {

const std::string renderNodesFile = "render_nodes.txt";

std::string MaterialArchiveDirectory() { return utility::GetTempSubdirectory("material_archive").string() + "/"; }

std::unordered_map<std::string, std::string> alternativeAssetPaths;

int TextureLoadingConcurrency(unsigned hardwareThreads) noexcept {
    // The division rounds down: 7 threads give 3, and 1 gives 0, which max raises to 1.
    return std::max(1, static_cast<int>(hardwareThreads / 2));
}

compute::TaskArena textureLoadingArena{TextureLoadingConcurrency(unsigned(compute::processor_count())), 1};
compute::TaskGroup textureLoadingGroup;

std::mutex textureLoadLogLock;
std::mutex textureCompressionLock;
std::mutex textureLoaderLock;

} // namespace orvane

#pragma once
// Process-wide objects that exist, empty, as soon as the library has loaded and
// that their owners fill later. Holders that are static members of their owning
// classes (the scene's texture caches, the render core's working path and device
// record, the shared kernels and resources, the shader nodes' parameter block
// and name lists, the distortion volume) are defined with those classes.

#include <orvane/compute/Tasks.h>

#include <mutex>
#include <string>
#include <unordered_map>

namespace orvane {

// The file naming the remote render nodes.
extern const std::string renderNodesFile; // "render_nodes.txt"

// The folder, ending in "/", in which baked neural materials are looked for and
// written ("<hash>.ksmat"). They are trusted by file name, so the folder is the
// user's private cache folder "material_archive" rather than a fixed shared path.
// Created on first use; throws std::runtime_error as GetTempSubdirectory does.
std::string MaterialArchiveDirectory();

// Replacement paths for assets by bare file name.
extern std::unordered_map<std::string, std::string> alternativeAssetPaths;

// Texture loading runs as tasks of this group inside this arena: half the
// processors the process may run on (within the thread cap when it starts),
// one slot kept for the calling thread, normal priority. The arena is
// constructed at load but initialized by its user before each use.
extern compute::TaskArena textureLoadingArena;
extern compute::TaskGroup textureLoadingGroup;
// Half the hardware threads, but at least one: an arena needs a slot for the
// thread that waits in it.
int TextureLoadingConcurrency(unsigned hardwareThreads) noexcept;

extern std::mutex textureLoadLogLock;     // one line of the texture-load log at a time
extern std::mutex textureCompressionLock; // the shared compression device and stream
extern std::mutex textureLoaderLock;      // the search for an already compressed texture file

} // namespace orvane

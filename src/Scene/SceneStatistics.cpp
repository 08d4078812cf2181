/*
 * Turns scene objects into byte counts, logs one line for each and adds the count to a running
 * total that the destructor prints. Meshes and curves are sized by arithmetic on their arrays,
 * while a texture is really loaded to learn its size and released at the end of its loop pass.
 * Materials are kept by name and add nothing to the total.
 */
#include "Scene/SceneStatistics.h"

#include "Scene/Curve.h"
#include "Scene/Mutex.h"
#include "Scene/ShaderGraph/Material.h"
#include "Scene/Mesh.h"
#include "Scene/Textures/Texture.h"

#include "Internal/Logger.h"

#include <sstream>
#include <string>

double BytesToKilobytes(uint64_t bytes) { return static_cast<double>(bytes) / 1024.0; }

double BytesToMegabytes(uint64_t bytes) { return static_cast<double>(bytes) / 1048576.0; }

// A quad with four vertices counts as two triangles, so it comes to 16 * 4 + 28 * 2 = 120 bytes.
uint64_t GetMeshMemoryUsageInBytes(const orvane::Mesh *mesh) {
    if (mesh == nullptr) return 0;
    uint64_t triangles = 0;
    // A polygon of n corners fans into n - 2 triangles; the test skips faces below three corners,
    // where the unsigned subtraction would give 0 or wrap around to a huge count.
    for (const uint32_t corners : mesh->faceVertexCounts)
        if (corners >= 3u) triangles += corners - 2u;
    return uint64_t{16} * mesh->vertices.size() + uint64_t{28} * triangles;
}

uint64_t GetCurveMemoryUsageInBytes(const orvane::Curve *curve) {
    if (curve == nullptr) return 0;
    // Capacity, not size: what the arrays hold on to.
    return uint64_t{16} * (curve->controlPoints.capacity() + curve->endPositions.capacity()) +
           uint64_t{4} * curve->strandSizes.capacity() + 240u;
}

namespace orvane {

namespace {
// The figures as a stream prints them (six significant digits), as the
// statistics have always been written.
std::string Text(double value) {
    std::ostringstream out;
    out << value;
    return out.str();
}
} // namespace

SceneStatistics::SceneStatistics() : Scene("statistics", false) {}

SceneStatistics::~SceneStatistics() {
    logger::message("");
    logger::message("total size in megabytes: {}", Text(BytesToMegabytes(total)));
}

bool SceneStatistics::AddMesh(std::shared_ptr<Mesh> mesh) {
    if (!mesh) return false;
    const uint64_t bytes = GetMeshMemoryUsageInBytes(mesh.get());
    total += bytes;
    logger::message("mesh,{},{},subdiv={}", mesh->id, Text(BytesToKilobytes(bytes)), mesh->subdivisionLevel);
    return true;
}

bool SceneStatistics::AddCurve(std::shared_ptr<Curve> curve) {
    if (!curve) return false;
    const uint64_t bytes = GetCurveMemoryUsageInBytes(curve.get());
    total += bytes;
    logger::message("curve,{},{}", curve->id, Text(BytesToKilobytes(bytes)));
    return true;
}

bool SceneStatistics::AddMaterial(std::shared_ptr<Material> material) {
    if (!material) return false;
    // The name is copied first because the next statement moves the pointer away.
    const std::string key = material->Name();
    materials[key] = std::move(material);
    return true;
}

bool SceneStatistics::LoadTexture(const std::string &path, TEXTURE_PURPOSE purpose) {
    for (const std::string &entry : TexturePaths(path)) {
        {
            // The lock covers only the claim on the path, not the slow load below. The entry stays
            // in the map as a marker, so a later request for the same path is neither logged nor
            // added to the total again.
            LockGuard guard{textureMapLock};
            if (!textures.try_emplace(entry).second) continue; // measured once per scene
        }
        // Textures loaded for lights stay uncompressed whatever the scene setting, which raises
        // their measured size.
        const bool compress = purpose != TEXTURE_PURPOSE_LIGHT && TextureCompression();
        const uint32_t resolutionLimit = Economy() ? 512u : 16384u;
        // When contents are available they are passed along with the unresolved path; otherwise
        // the path is resolved so the texture can be read from disk.
        const std::shared_ptr<const TextureBytes> contents = TextureContents(entry);
        const std::unique_ptr<Texture> texture = Texture::LoadTexture(contents ? entry : ResolveAssetPath(entry),
                                                                      compress, resolutionLimit, std::string{},
                                                                      contents.get());
        total += texture->SizeInBytes();
        logger::message("tex,{},{}, type={}|res={{{}|{}}}", entry, Text(BytesToKilobytes(texture->SizeInBytes())),
                        static_cast<int32_t>(texture->type), texture->resolution.x, texture->resolution.y);
    }
    return true;
}

} // namespace orvane

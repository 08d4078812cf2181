/*
 * Chooses a level of detail for meshes, materials and textures from how large each mesh appears to
 * the camera, level 0 being the finest. A mesh's bounds become a screen coverage from 0 to 1, the
 * coverage becomes a level, and the mesh's own range then limits it. The level passes on to the
 * mesh's materials and from there to their textures, all kept in one map keyed by name. A material
 * or texture reached from several meshes keeps the finest level, so the order of the meshes does
 * not matter to it.
 */
#include "RenderCore/Internal/DeviceBuild/ResourceImportance.h"

#include "Internal/Logger.h"
#include "RenderCore/Internal/DeviceBuild/TextureBuild.h"
#include "Scene/ShaderGraph/GraphMaterial.h"
#include "Scene/Mesh.h"
#include "Scene/Scene.h"

#include <orvane/compute/Math.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace orvane {

using compute::float3;

float BoxScreenCoverage(const KernelCamera &camera, const float3 &lower, const float3 &upper) noexcept {
    const float3 eye = camera.position[0];
    // The faces of the box count as inside.
    if (eye.x >= lower.x && eye.x <= upper.x && eye.y >= lower.y && eye.y <= upper.y && eye.z >= lower.z &&
        eye.z <= upper.z)
        return 1.0f;

    const float3 forward = camera.forward[0], right = camera.right[0], up = camera.up[0];
    // Scales the projection so that the aperture's edge lands on 1. With focal length 50 and
    // aperture 36 the factor is 50 / 18, about 2.78, and a point with x / z = 0.36 falls on the
    // edge.
    const float sx = camera.focalLength / (0.5f * camera.apertureSize.x);
    const float sy = camera.focalLength / (0.5f * camera.apertureSize.y);
    // Inverted limits, so the first projected corner replaces them.
    float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
    bool inFront = false, behind = false;
    for (int corner = 0; corner < 8; ++corner) {
        // Bits 0, 1 and 2 of the counter choose upper or lower for x, y and z: corner 5 is upper
        // x, lower y, upper z.
        const float3 p{(corner & 1) ? upper.x : lower.x, (corner & 2) ? upper.y : lower.y,
                       (corner & 4) ? upper.z : lower.z};
        const float3 o = p - eye;
        const float z = compute::dot(o, forward);
        // Dividing by a zero or negative depth would give a huge or mirrored position, so such
        // corners are left out and remembered in behind.
        if (z <= 0.00001f) {
            behind = true;
            continue;
        }
        inFront = true;
        const float x = compute::dot(o, right) / z * sx;
        const float y = compute::dot(o, up) / z * sy;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    if (!inFront) return 0.0f;
    // A box that reaches behind the camera can fill the view whatever its
    // projected corners say.
    if (behind) {
        minX = std::min(minX, -1.0f);
        minY = std::min(minY, -1.0f);
        maxX = std::max(maxX, 1.0f);
        maxY = std::max(maxY, 1.0f);
    }
    // A box wholly off one side collapses to zero width: 1.5 to 2 becomes 1 to 1, and the coverage
    // is 0. The root taken below turns the area share into a length share, so a box of half the
    // width and half the height gives 0.5, not 0.25.
    minX = std::clamp(minX, -1.0f, 1.0f);
    maxX = std::clamp(maxX, -1.0f, 1.0f);
    minY = std::clamp(minY, -1.0f, 1.0f);
    maxY = std::clamp(maxY, -1.0f, 1.0f);
    // The screen spans [-1, 1]^2, an area of 4.
    return std::sqrt(std::max(0.0f, maxX - minX) * std::max(0.0f, maxY - minY) * 0.25f);
}

uint32_t LevelOfDetailFor(float coverage, uint32_t optimizationLevel) noexcept {
    const float level = static_cast<float>(optimizationLevel);
    const float threshold = level * 0.1f + 0.1f;
    // Written as a negation so that a NaN coverage also yields level 0 and never reaches the
    // conversion to an integer.
    if (!(threshold > coverage)) return 0u;
    // Falls linearly from optimizationLevel at coverage 0 to 0 at the threshold, rounded to
    // nearest. For level 4 the threshold is 0.5, and a coverage of 0.25 gives 4 * 0.5 + 0.5 = 2.5,
    // cut to 2.
    return static_cast<uint32_t>(level * (1.0f - coverage / threshold) + 0.5f);
}

uint32_t ClampToLODRange(uint32_t level, std::pair<int32_t, int32_t> lodRange) noexcept {
    const auto minimum = static_cast<uint32_t>(lodRange.first);
    const auto maximum = static_cast<uint32_t>(lodRange.second);
    // A range of (0, 0) means no limit.
    if (minimum == 0u && maximum == 0u) return level;
    // A range of (2, 5) raises 1 to 2 and lowers 7 to 5. std::clamp needs ordered bounds, hence
    // the min and max; a reversed (5, 2) ends at 2 for every level, through the next line.
    level = std::clamp(level, std::min(minimum, maximum), std::max(minimum, maximum));
    if (maximum < minimum) level = std::min(level, maximum);
    return level;
}

namespace {

// Lowers an entry to `level` unless it already holds a finer one; true when
// it changed.
bool AssignFiner(ResourceLOD &lod, const std::string &name, uint32_t level) {
    const auto it = lod.find(name);
    // An equal level counts as no change, which keeps it out of the callers' totals.
    if (it != lod.end() && it->second <= level) return false;
    lod[name] = level;
    return true;
}

// Gives material `name` and the textures it names the level `level`, unless
// a finer level reached it already. Returns the number of texture entries set.
size_t AssignMaterialLevel(const Scene &scene, const std::string &name, uint32_t level, ResourceLOD &lod) {
    // A material already at this level or finer passed it on to its textures then, so they need no
    // second visit.
    if (!AssignFiner(lod, name, level)) return 0;
    const auto *material = dynamic_cast<const GraphMaterial *>(scene.GetMaterial(name));
    // Other material types, or a missing one, keep the level just recorded but contribute no
    // textures.
    if (!material) return 0;
    std::vector<std::string> textures;
    material->GetTextureList(textures);
    size_t assigned = 0;
    for (const std::string &texture : textures) {
        // A UDIM name stands for a set of tiles, so the level goes to each tile found and the
        // pattern itself gets no entry.
        if (!IsUdimName(texture)) {
            assigned += AssignFiner(lod, texture, level);
            continue;
        }
        std::vector<std::string> tiles;
        FindTextureTiles(scene, texture, tiles);
        for (const std::string &tile : tiles) assigned += AssignFiner(lod, tile, level);
    }
    return assigned;
}

} // namespace

void ComputeResourceImportance(const Scene &scene, const KernelCamera &camera, uint32_t optimizationLevel,
                               ResourceLOD &resourceLOD) {
    // Cleared before the early return, so level 0 leaves an empty map and not the levels of an
    // earlier call.
    resourceLOD.clear();
    if (optimizationLevel == 0u) return;

    std::vector<const Mesh *> meshes;
    scene.GetAllMeshes(meshes);
    // Used for the log alone; it repeats the formula in LevelOfDetailFor and has to change with
    // it.
    const float threshold = static_cast<float>(optimizationLevel) * 0.1f + 0.1f;
    logger::message("ComputeResourceImportance: {} meshes, optimizationLevel={}, threshold={:.2f}, maxLOD={}",
                    meshes.size(), optimizationLevel, threshold, optimizationLevel);
    const float3 &eye = camera.position[0];
    const float3 &fwd = camera.forward[0];
    logger::message("  camera: pos=[{:.2f},{:.2f},{:.2f}] fwd=[{:.2f},{:.2f},{:.2f}] focal={:.1f} aperture=[{:.3f},{:.3f}]",
                    eye.x, eye.y, eye.z, fwd.x, fwd.y, fwd.z, camera.focalLength, camera.apertureSize.x,
                    camera.apertureSize.y);

    size_t textureAssignments = 0, fullResolution = 0;
    uint32_t maxLevel = 0;
    for (const Mesh *mesh : meshes) {
        if (!mesh) continue;
        float coverage = 0.0f;
        if (!mesh->instanceTransforms.empty()) {
            std::vector<Bounds> instances;
            mesh->GetAllBounds(instances);
            // The instance with the largest coverage decides, as all instances of the mesh share
            // one level.
            for (const auto &[lo, hi] : instances) coverage = std::max(coverage, BoxScreenCoverage(camera, lo, hi));
        } else {
            const auto [lo, hi] = mesh->GetBounds();
            coverage = BoxScreenCoverage(camera, lo, hi);
        }
        const uint32_t level = ClampToLODRange(LevelOfDetailFor(coverage, optimizationLevel), mesh->lodRange);
        // Coverage reaches 1 with the eye inside the box, and also when the box extends behind the
        // camera or fills the screen.
        if (level == 0u && coverage >= 1.0f) ++fullResolution;
        const auto [lo, hi] = mesh->GetBounds();
        logger::message("  mesh '{}': rawImp={:.3f}, LOD={}, bounds=[{:.2f},{:.2f},{:.2f}]->[{:.2f},{:.2f},{:.2f}]",
                        mesh->id, coverage, level, lo.x, lo.y, lo.z, hi.x, hi.y, hi.z);
        maxLevel = std::max(maxLevel, level);
        resourceLOD[mesh->id] = level;
        // If two meshes at levels 3 and 1 share a material, it ends at 1. The count adds each
        // change of a texture entry, so a texture set to 3 and then lowered to 1 counts twice.
        textureAssignments += AssignMaterialLevel(scene, mesh->materialId, level, resourceLOD);
        for (const std::string &faceSet : mesh->materialIds)
            textureAssignments += AssignMaterialLevel(scene, faceSet, level, resourceLOD);
    }
    logger::message("ComputeResourceImportance: {} textures assigned LOD, max LOD level={}, {} meshes at full res "
                    "(camera inside AABB)",
                    textureAssignments, maxLevel, fullResolution);
}

} // namespace orvane

#pragma once
// A scene that measures instead of storing: every mesh, curve and texture
// handed to it is estimated and logged as one information line, and the
// grand total is logged in megabytes when it is destroyed. Materials are
// stored so their textures can be reached; geometry, lights and volumes are
// dropped, so nothing can be rendered from it. Runs on the calling thread.

#include "Scene/Scene.h"

#include <cstdint>
#include <memory>
#include <string>

namespace orvane {

class Curve;
class Mesh;

class SceneStatistics : public Scene {
public:
    // A scene named "statistics" with texture compression disallowed.
    SceneStatistics();
    // Prints an empty line and "total size in megabytes: " with the total.
    ~SceneStatistics() override;

    // "mesh,<id>,<kilobytes>,subdiv=<level>"
    bool AddMesh(std::shared_ptr<Mesh> mesh) override;
    // "curve,<id>,<kilobytes>"
    bool AddCurve(std::shared_ptr<Curve> curve) override;
    // Not measured.
    bool AddPoints(std::shared_ptr<Points> points) override { return true; }
    bool AddVolumeBound(std::shared_ptr<VolumeBound> bound) override { return true; }
    bool AddLight(std::shared_ptr<Light> light) override { return true; }
    bool ApplyLightResource(const std::string &lightName) override { return true; }
    // Stored by name, replacing; no modification bits, no lock.
    bool AddMaterial(std::shared_ptr<Material> material) override;
    // Loads each path (or UDIM tile) once per scene, prints
    // "tex,<path>,<kilobytes>, type=<type>|res={<width>|<height>}" and frees it.
    bool LoadTexture(const std::string &path, TEXTURE_PURPOSE purpose) override;

    uint64_t TotalBytes() const { return total; }

private:
    uint64_t total = 0;
};

} // namespace orvane

double BytesToKilobytes(uint64_t bytes);
double BytesToMegabytes(uint64_t bytes);
// 16 bytes per vertex plus 28 per triangle of a fan triangulation; 0 for null.
uint64_t GetMeshMemoryUsageInBytes(const orvane::Mesh *mesh);
// 16 bytes per reserved control point and end position, 4 per reserved
// strand size, plus 240; 0 for null.
uint64_t GetCurveMemoryUsageInBytes(const orvane::Curve *curve);

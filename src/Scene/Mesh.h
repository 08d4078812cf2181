#pragma once
// One polygon mesh of the host-side scene: vertex positions, faces as per-face
// corner counts plus a flat index list, primvars, per-face material names,
// subdivision and displacement settings, instance and motion transforms, and a
// cached world bound. A plain record with public members that hosts and the
// scene reader fill directly; the scene file stores the members in this order.
//
// Invariants the operations rely on: the sum of faceVertexCounts equals the
// length of faceVertexIndices and every index is below the number of vertices
// (subdivision checks both and refuses a mesh that breaks them).

#include "Scene/Geometry.h"
#include "Scene/SubdivisionTags.h"
#include "Scene/TransformMatrix.h"

#include <orvane/compute/Vector.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace orvane {

// What the user of a refined mesh goes on to hold for each of its vertices
// and faces while it still holds the refined mesh: the device build's buffers
// and acceleration structure. It counts toward the subdivision budget, so
// that a level the budget admits can also be uploaded and traced.
struct RefinedUseCost {
    double perVertex = 0.0;
    double perFace = 0.0;
};

class Mesh : public Geometry {
public:
    explicit Mesh(std::string id);

    // World bounds of all instances (instanceTransforms, or the time-0.0 motion
    // sample, or the identity), cached in boundsMin/boundsMax. An all-zero cache
    // counts as empty and is recomputed. Const because the device build reads
    // meshes through const pointers; only the cache changes.
    Bounds GetBounds() const;
    // Appends one world box per instance transform; nothing without instances.
    // Never reads or writes the cache.
    void GetAllBounds(std::vector<Bounds> &out) const;
    // Drops the bounds cache. The scene calls it whenever the mesh's data or
    // transform is marked modified, so the next GetBounds sees the edit.
    void MarkModified() noexcept;

    // The deepest uniform level (the refiner keeps four bits of the level).
    // A scene file whose mesh asks for a level outside 0 to this is refused.
    static constexpr int32_t kMaxSubdivisionLevel = 15;

    using RefinedUseCost = orvane::RefinedUseCost;

    // A refined copy for the device build: uniform refinement by
    // subdivisionScheme and subdivisionTags to subdivisionLevel (clamped to
    // 15, lowered to the budget with `use` counted), hole faces left out,
    // with every primvar but "normal" carried over. A mesh that cannot be
    // refined is reported and copied as its cage. Placement, visibility and
    // volume handling stay with this mesh.
    std::unique_ptr<Mesh> GenerateSubdividedMesh(const RefinedUseCost &use = {}) const;

    // The level subdivision refines to for a requested level and a base mesh of
    // `faceCorners` corners: clamped to 0..15 (the refiner keeps four bits of
    // it), then lowered until the refined mesh has at most 2^30 face corners,
    // the most the device build accepts. Refinement lowers it further to fit
    // the subdivision budget (below).
    static int SubdivisionLevelFor(int32_t requested, uint64_t faceCorners) noexcept;

    // What uniform refinement of this mesh to `level` and its use hold at
    // their peak, in bytes: the larger of the refinement's own peak (the
    // refiner's topology of every level, the position buffers and every
    // primvar it carries over, including the second refiner each face-varying
    // primvar needs) and the refined mesh together with what `use` holds for
    // it. A face of c corners becomes c quads at level 1 and every quad four
    // at each further level; vertices and corners follow. Errs on the high
    // side; 0 for level 0 or below.
    uint64_t EstimateSubdivisionBytes(int level, const RefinedUseCost &use = {}) const noexcept;

    // The most memory one refinement and its use may take. Refinement to a
    // level whose estimate exceeds it is lowered to the highest level that
    // fits, with a warning; when not even level 1 fits the mesh is rendered
    // unrefined.
    // Default: ORVANE_SUBDIVISION_BUDGET_BYTES when it holds a positive byte
    // count (read at every query; a bad value is reported), else a quarter of
    // the physical memory.
    static uint64_t SubdivisionBudget();
    // Overrides the budget for the whole process; 0 returns to the default.
    static void SetSubdivisionBudget(uint64_t bytes) noexcept;

    // Has no effect: the device build derives normals itself.
    void ComputeSmoothNormal() {}

    bool adaptiveSubdivision = false;
    // Each ptex face of adaptive subdivision becomes N x N cells,
    // N = round(1 / rate), at least 1.
    float adaptiveDicingRate = 0.01f;
    float displacementScale = 1.0f;
    float displacementOffset = 0.0f; // not saved in scene files
    // 0 (no scheme given) and 1 Catmull-Clark, 2 Loop (triangles only), 3
    // bilinear; other values refine as Catmull-Clark.
    int32_t subdivisionScheme = 1;
    int32_t subdivisionLevel = 0;    // 0: no subdivision; 1 to 15
    int32_t reservedInt = 0;
    std::array<uint8_t, 3> fvarBoundary{0, 0, 0};
    SubdivisionTags subdivisionTags; // saved in scene files from version 3 on
    bool treatAsVolume = false;
    std::vector<std::string> materialIds; // indexed by the "material_id" primvar
    std::vector<compute::float3> vertices;
    std::vector<uint32_t> faceVertexIndices;
    std::vector<uint32_t> faceVertexCounts;
    bool visible = true;
    bool leftHanded = true; // faces list their corners clockwise
    std::map<float, TransformMatrix> motionTransforms;
    float reservedFloat0 = 0.0f;
    float reservedFloat1 = 0.0f;
    std::vector<TransformMatrix> instanceTransforms;
    std::vector<TransformMatrix> instanceMotionTransforms;
    mutable compute::float3 boundsMin{0.0f, 0.0f, 0.0f};
    mutable compute::float3 boundsMax{0.0f, 0.0f, 0.0f};

protected:
    // In-place refinements (MeshSubdivision.cpp).
    void SubdivideUniformly() { SubdivideUniformly(RefinedUseCost{}); }
    void SubdivideUniformly(const RefinedUseCost &use);
    void SubdivideAdaptively();

private:
    Bounds LocalBounds() const noexcept;
};

} // namespace orvane

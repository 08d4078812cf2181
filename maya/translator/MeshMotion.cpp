// The mesh pass's shutter-end sample (a second transform for a rigid mesh
// that moved, a per-point velocity for a deformable one), the pass over the
// selection, and interactive mesh edits queued by Maya callbacks and applied
// at idle time.

#include "translator/SceneDelegate.h"

#include "utility/Utility.h"

#include "maya/MFnDependencyNode.h"
#include "maya/MGlobal.h"
#include "maya/MItDag.h"
#include "maya/MItDependencyNodes.h"
#include "maya/MItSelectionList.h"
#include "maya/MSelectionList.h"

#include "Internal/Logger.h"
#include "Scene/Mesh.h"

#include <algorithm>

namespace orvane::orvane_maya {

namespace {

// Must build the same string as ParseMesh does when it names a mesh, because GetMesh finds meshes
// by it: "|grp|ballShape" becomes "/grp/ballShape".
std::string MeshId(const MDagPath &path) {
    std::string id = path.fullPathName().asChar();
    utility::StringReplaceAll(id, "|", "/");
    return id;
}

} // namespace

// Reads the scene as it stands when called, so Maya must already be at the shutter-end time, and
// ParseMeshes or ParseMeshesForSelected must have filled meshMotionRecords at the shutter open.
// The records hold plain Mesh pointers, so those meshes must still be alive here.
void SceneDelegate::ParseMeshMotion() {
    for (const MeshMotionRecord &r : meshMotionRecords) {
        // Maya matrices act on row vectors; the transpose gives the column-vector form in which
        // openMatrix was stored, so the two can be compared and multiplied.
        const MMatrix close = r.path.inclusiveMatrix().transpose();
        const MFnMesh fnMesh(r.path);
        const bool deformable = is_mesh_deformable(fnMesh);
        // An unchanged matrix rules out motion for a rigid mesh only; a deformable one can move
        // its points under a still transform.
        if (close == r.openMatrix && !deformable) continue;
        LockScene();
        Mesh &mesh = *r.mesh;
        mesh.instanceMotionTransforms.clear();
        if (deformable) {
            // Erased before the point count is checked, so a mesh that fails the check keeps no
            // velocity from an earlier pass.
            mesh.primvars.erase("velocity");
            MPointArray points;
            fnMesh.getPoints(points, MSpace::kObject);
            if (points.length() != mesh.vertices.size()) {
                // A changing point count has no per-point motion to give.
                logger::warning("mesh {} has {} points at the shutter end and {} at the shutter open: no motion "
                                "blur for it",
                                mesh.id, points.length(), mesh.vertices.size());
                // The lock is released by hand, so this early exit needs its own unlock.
                UnlockScene();
                continue;
            }
            // Shutter-end points go to world space with the closing matrix and back to object
            // space with the inverse of the opening one, so one vector carries both deformation
            // and transform motion. The stored points already include originOffset, so it is added
            // here too and cancels. With offset 10, a point at x = 2 whose object moves from 0 to
            // 3 is stored as 12 and gives e.x = 5, so its velocity is 5 + 10 - 12 = 3: a
            // displacement over the shutter, not a speed per second.
            const MMatrix openInverse = r.openMatrix.inverse();
            Primvar velocity(PrimvarVaryingType::PerVertex, PrimvarDataType::Float3,
                             static_cast<uint32_t>(points.length()));
            auto *out = velocity.Elements<compute::float3>();
            for (unsigned i = 0; i < points.length(); ++i) {
                const MPoint e = openInverse * (close * points[i]);
                const compute::float3 &stored = mesh.vertices[i];
                out[i] = compute::float3{static_cast<float>(e.x + originOffset[0] - stored.x),
                                         static_cast<float>(e.y + originOffset[1] - stored.y),
                                         static_cast<float>(e.z + originOffset[2] - stored.z)};
            }
            mesh.primvars["velocity"] = std::move(velocity);
        } else {
            // Key 1.0 pairs with the key 0.0 that ParseMesh wrote. Records exist only for shapes
            // with a single instance, so one motion transform is enough.
            const TransformMatrix t = GetTransform(r.path, true);
            mesh.motionTransforms[1.0f] = t;
            mesh.instanceMotionTransforms.push_back(t);
        }
        UnlockScene();
    }
}

// Follows the same order as ParseMeshes: drop the old records, collect instancer placements, then
// walk the mesh shapes, which look those placements up. An instancer counts only if it is itself
// selected.
void SceneDelegate::ParseMeshesForSelected() {
    meshMotionRecords.clear();
    instanceMatrices.clear();
    MSelectionList selection;
    MGlobal::getActiveSelectionList(selection);
    std::vector<MObject> selectedNodes;
    for (MItSelectionList it(selection); !it.isDone(); it.next()) {
        MObject node;
        if (it.getDependNode(node)) selectedNodes.push_back(node);
    }
    for (MItDependencyNodes it; !it.isDone(); it.next()) {
        const MObject node = it.thisNode();
        if (MFnDependencyNode(node).typeName() == "instancer" &&
            std::find(selectedNodes.begin(), selectedNodes.end(), node) != selectedNodes.end())
            CollectInstancerPlacements(node);
    }
    // Holds nodes, not paths, so an instanced ancestor matches whichever of its paths was
    // selected.
    std::vector<MObject> selected;
    for (MItSelectionList it(selection, MFn::kDagNode); !it.isDone(); it.next()) {
        MDagPath path;
        if (it.getDagPath(path)) selected.push_back(path.node());
    }
    std::unordered_set<std::string> visited;
    for (MItDag dag(MItDag::kDepthFirst, MFn::kMesh); !dag.isDone(); dag.next()) {
        MDagPath path;
        dag.getPath(path);
        MObject shape = path.node();
        // Only below a selected ancestor; the shape itself does not count.
        bool wanted = false;
        // Climbs until one node is left: for |a|b|shape it tests b, then a, and stops.
        for (MDagPath up = path; !wanted && up.length() > 1;) {
            up.pop();
            const MObject ancestor = up.node();
            wanted = std::find(selected.begin(), selected.end(), ancestor) != selected.end();
        }
        if (wanted) ParseShapeWithPlacements(shape, path, visited);
    }
}

// Only queues the node. The hash key folds repeated callbacks for one node into a single entry, so
// a drag that fires many times leaves one update to do.
void SceneDelegate::MeshModifed(MObject &node) {
    MarkDirty(Scene::MODIFY_GEOMETRY);
    modifiedMeshes[MObjectHandle(node).hashCode()] = MObjectHandle(node);
}

// The untyped pointer is the SceneDelegate that ParseMesh passed on registration, so the delegate
// must outlive its callbacks.
void MeshChangedCallback(MObject &node, void *delegate) { static_cast<SceneDelegate *>(delegate)->MeshModifed(node); }

void parse_mesh_callback(MNodeMessage::AttributeMessage message, MPlug &plug, MPlug &otherPlug, void *delegate) {
    // The message is a set of bits; value changes are dropped here because the node-dirty
    // callbacks already queue those.
    if (!(message & (MNodeMessage::kConnectionMade | MNodeMessage::kConnectionBroken))) return;
    // The last argument asks for long attribute names, which the comparison depends on.
    if (plug.partialName(false, false, false, false, false, true) != "instObjGroups") return;
    if (!otherPlug.node().hasFn(MFn::kShadingEngine)) return;
    MObject node = plug.node();
    static_cast<SceneDelegate *>(delegate)->MeshModifed(node);
}

// A transform edit updates matrices alone, while a shape edit refills the mesh data and, if
// needed, its material.
void SceneDelegate::ProcessMeshModification(MObjectHandle handle) {
    const MObject node = handle.object();
    if (node.apiType() == MFn::kTransform) {
        const MFnDagNode transform(node);
        for (unsigned i = 0; i < transform.childCount(); ++i) {
            const MObject child = transform.child(i);
            if (child.apiType() != MFn::kMesh) continue;
            MDagPath path;
            MFnDagNode(child).getPath(path);
            const std::string id = MeshId(path);
            auto mesh = scene->GetMesh(id);
            // Absent when the shape was never translated, for example because it was hidden; there
            // is nothing to update then.
            if (!mesh) continue;
            mesh->motionTransforms[0.0f] = GetTransform(path, !is_mesh_deformable(MFnMesh(path)));
            scene->MarkGeometryModified(id, Scene::GEOM_TRANSFORM);
        }
    } else if (node.apiType() == MFn::kMesh) {
        MDagPath path;
        MFnDagNode(node).getPath(path);
        const MFnMesh fnMesh(path);
        const std::string id = MeshId(path);
        auto mesh = scene->GetMesh(id);
        if (!mesh) return;
        const bool deformable = is_mesh_deformable(fnMesh);
        // The offset choice must match ParseMesh: deformable meshes carry originOffset in their
        // points, rigid ones do not.
        FillTopology(fnMesh, *mesh, deformable ? originOffset : std::array<float, 3>{0.0f, 0.0f, 0.0f});
        scene->MarkGeometryModified(id, Scene::GEOM_DATA);
        const std::string shader = GetSurfaceMaterialID(fnMesh);
        // Plain point edits reach this branch too, so the materials are parsed again only when the
        // shader name differs.
        if (shader != mesh->materialId) {
            mesh->materialId = shader;
            geometryPaths.insert(path);
            ParseMaterials();
            scene->MarkGeometryModified(id, Scene::GEOM_MATERIAL);
        }
    }
}

} // namespace orvane::orvane_maya

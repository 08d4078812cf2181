// The mesh pass: one core mesh per Maya mesh shape, named by the shape's
// first path, with one instance transform per path of an instanced shape,
// its flags, material binding and the record the shutter-end pass reads.

#include "translator/SceneDelegate.h"

#include "utility/Utility.h"

#include "maya/MFnArrayAttrsData.h"
#include "maya/MItDag.h"
#include "maya/MItDependencyNodes.h"
#include "maya/MItDependencyGraph.h"
#include "maya/MMessage.h"

#include "Internal/Logger.h"
#include "Scene/Mesh.h"

#include <memory>

namespace orvane::orvane_maya {

// Expects a matrix already transposed to column-vector form, with the translation in its last
// column: m[0][3] lands in matrix[3][0], the x of the core's translation column. Passing a Maya
// matrix directly would put the translation in the wrong place.
TransformMatrix MayaMatrixToKestra(const MMatrix &m) {
    TransformMatrix t;
    // Element 4r + c of the core's column-major matrix is column r, row c.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) t.matrix[r][c] = static_cast<float>(m[c][r]);
    return t;
}

// Searches everything upstream of the shape for a skin cluster or an animation curve and stops at
// the first hit. A failed walk counts as rigid. The answer decides whether originOffset is added
// to the points and which motion sample is taken, so all callers have to rely on this same test.
bool is_mesh_deformable(const MFnMesh &mesh) {
    MObject root = mesh.object();
    MStatus status;
    MItDependencyGraph walk(root, MFn::kInvalid, MItDependencyGraph::kUpstream, MItDependencyGraph::kBreadthFirst,
                            MItDependencyGraph::kNodeLevel, &status);
    if (!status) return false;
    for (; !walk.isDone(); walk.next()) {
        const MObject node = walk.currentItem(&status);
        if (!status) return false;
        if (node.hasFn(MFn::kSkinClusterFilter) || node.hasFn(MFn::kAnimCurve)) return true;
    }
    return false;
}

// Gives one matrix per particle, in Maya's row-vector form, and sizes objectIndices to match.
// Arrays that are missing or shorter than the count are filled in per particle: position and
// rotation with 0, scale with 1, object index with 0. With a count of 3 and two positions, the
// third particle sits at the origin.
std::vector<MMatrix> GetTransformMatrices(const MObject &instancer, std::vector<int32_t> &objectIndices) {
    const MFnDependencyNode fn(instancer);
    const MPlug countPlug = fn.findPlug("instanceCount", true);
    const long long count = countPlug.isNull() ? 0 : std::max(countPlug.asInt64(), 0LL);
    MVectorArray position, rotation, scale;
    MDoubleArray objectIndex;
    MObject data;
    const MPlug points = fn.findPlug("inp", true);
    if (!points.isNull() && points.getValue(data)) {
        const MFnArrayAttrsData arrays(data);
        MFnArrayAttrsData::Type type;
        auto vectors = [&](const char *name, MVectorArray &out) {
            // The check also reports the stored type, so an array of another type is left out
            // rather than read as vectors.
            if (arrays.checkArrayExist(name, type) && type == MFnArrayAttrsData::kVectorArray)
                out = arrays.vectorArray(name);
        };
        vectors("position", position);
        vectors("rotation", rotation);
        vectors("scale", scale);
        if (arrays.checkArrayExist("objectIndex", type) && type == MFnArrayAttrsData::kDoubleArray)
            objectIndex = arrays.doubleArray("objectIndex");
    }
    constexpr double kRadians = 0.01745329238474369; // pi / 180 in single precision
    std::vector<MMatrix> result;
    objectIndices.assign(static_cast<size_t>(count), 0);
    for (unsigned i = 0; i < static_cast<unsigned>(count); ++i) {
        const MVector p = i < position.length() ? position[i] : MVector(0, 0, 0);
        const MVector r = i < rotation.length() ? rotation[i] : MVector(0, 0, 0);
        const MVector s = i < scale.length() ? scale[i] : MVector(1, 1, 1);
        const double scaling[3] = {s.x, s.y, s.z};
        // Rotations arrive in degrees while setRotation takes radians: 90 becomes about 1.5708.
        const double radians[3] = {r.x * kRadians, r.y * kRadians, r.z * kRadians};
        MTransformationMatrix m;
        m.setScale(scaling, MSpace::kTransform);
        m.setRotation(radians, MTransformationMatrix::kXYZ);
        m.setTranslation(p, MSpace::kTransform);
        result.push_back(m.asMatrix());
        if (i < objectIndex.length()) objectIndices[i] = static_cast<int32_t>(objectIndex[i]);
    }
    return result;
}

// Instancers are collected before any shape is visited, because ParseShapeWithPlacements looks
// each shape's parent up in instanceMatrices. Both containers are emptied first, so a second run
// does not pile up placements or keep pointers to earlier meshes.
void SceneDelegate::ParseMeshes() {
    meshMotionRecords.clear();
    instanceMatrices.clear();
    for (MItDependencyNodes it; !it.isDone(); it.next()) {
        const MObject node = it.thisNode();
        if (MFnDependencyNode(node).typeName() != "instancer") continue;
        CollectInstancerPlacements(node);
    }
    std::unordered_set<std::string> visited;
    std::vector<MMatrix> none;
    for (MItDag dag(MItDag::kDepthFirst, MFn::kMesh); !dag.isDone(); dag.next()) {
        MDagPath path;
        dag.getPath(path);
        MObject shape = path.node();
        ParseShapeWithPlacements(shape, path, visited);
    }
}

// Sorts an instancer's particles by the object they show, keyed by the uuid of the input node. A
// particle's object index counts through the inputs in the order they are gathered here. With
// inputs A and B and indices 1, 0, 1, A receives one matrix and B two. Instancers that share an
// input append to the same list.
void SceneDelegate::CollectInstancerPlacements(const MObject &instancer) {
    std::vector<int32_t> objectIndices;
    const std::vector<MMatrix> placements = GetTransformMatrices(instancer, objectIndices);
    std::vector<std::string> inputs;
    MPlugArray plugs;
    MFnDependencyNode(instancer).getConnections(plugs);
    for (unsigned i = 0; i < plugs.length(); ++i) {
        // partialName gives short attribute names by default, hence the abbreviated text to look
        // for.
        if (std::string(plugs[i].partialName().asChar()).find("inh[") == std::string::npos) continue;
        MPlugArray sources;
        plugs[i].connectedTo(sources, true, false);
        for (unsigned k = 0; k < sources.length(); ++k) {
            const std::string uuid = MFnDependencyNode(sources[k].node()).uuid().asString().asChar();
            inputs.push_back(uuid);
            // Creates an empty entry even if no particle uses this input, which is how
            // ParseShapeWithPlacements knows the object feeds an instancer.
            instanceMatrices[uuid];
        }
    }
    size_t skipped = 0;
    for (size_t i = 0; i < placements.size(); ++i) {
        // An index naming no input places nothing.
        if (objectIndices[i] < 0 || static_cast<size_t>(objectIndices[i]) >= inputs.size()) {
            ++skipped;
            continue;
        }
        instanceMatrices[inputs[objectIndices[i]]].push_back(placements[i]);
    }
    if (skipped > 0)
        logger::warning("instancer {}: {} particles name no input object and are skipped",
                        MFnDependencyNode(instancer).name().asChar(), skipped);
}

// The key is the uuid of the shape's first parent, matching the keys made from the instancer's
// inputs.
void SceneDelegate::ParseShapeWithPlacements(MObject &shape, const MDagPath &path,
                                             std::unordered_set<std::string> &visited) {
    const std::string parent = MFnDependencyNode(MFnDagNode(shape).parent(0)).uuid().asString().asChar();
    auto entry = instanceMatrices.find(parent);
    if (entry == instanceMatrices.end()) {
        std::vector<MMatrix> none;
        // No instancer uses this parent, so a hidden shape is left out.
        ParseMesh(shape, visited, none, false, sceneScale);
        return;
    }
    // The input object itself stays where it is, beside its particles.
    if (path.isVisible()) entry->second.push_back(path.inclusiveMatrix());
    // Hidden shapes are let through here: the particles still need the mesh when the input object
    // is not shown.
    ParseMesh(shape, visited, entry->second, true, sceneScale);
}

// Returns null when the shape has no path, was already handled in this pass, or is hidden and not
// asked for. Otherwise it builds the whole mesh, adds it to the scene and returns a plain pointer
// that the caller does not own.
Mesh *SceneDelegate::ParseMesh(MObject &shape, std::unordered_set<std::string> &visitedIds,
                               std::vector<MMatrix> &placements, bool includeHidden, float) {
    MFnDagNode dagNode(shape);
    MDagPath path;
    if (!dagNode.getPath(path)) return nullptr;
    const MFnMesh fnMesh(path);
    const bool deformable = is_mesh_deformable(fnMesh);
    std::string id = dagNode.fullPathName().asChar();
    utility::StringReplaceAll(id, "|", "/");
    // Tested before the callbacks are touched, so meeting an instanced shape again does not remove
    // those just registered for it.
    if (visitedIds.count(id)) return nullptr;

    // Old callbacks go before the visibility test: a mesh that has since been hidden loses them,
    // and a visible one is not registered twice.
    if (auto old = meshCallbacks.find(id); old != meshCallbacks.end()) {
        for (MCallbackId cb : old->second) MMessage::removeCallback(cb);
        meshCallbacks.erase(old);
    }
    if (!path.isVisible() && !includeHidden) return nullptr;
    visitedIds.insert(id);

    // Dirty callbacks on the shape catch edits to its data, those on the parent catch moves, and
    // the attribute callback catches shader assignments. The ids are kept so the next pass can
    // remove them.
    if (interactive) {
        MObject parent = dagNode.parent(0);
        std::vector<MCallbackId> &ids = meshCallbacks[id];
        ids.push_back(MNodeMessage::addNodeDirtyCallback(shape, MeshChangedCallback, this));
        ids.push_back(MNodeMessage::addNodeDirtyCallback(parent, MeshChangedCallback, this));
        ids.push_back(MNodeMessage::addAttributeChangedCallback(shape, parse_mesh_callback, this));
    }

    auto mesh = std::make_shared<Mesh>(id);
    utility::ApplyMayaRenderAttributes(shape, mesh.get());

    // Custom attributes come from the first set holding the shape, else from
    // the shape itself.
    MObject source = shape;
    const unsigned hash = MObjectHandle(shape).hashCode();
    for (const MObjectHandle &set : objectSets) {
        // Membership is looked up by object hash, and the order of objectSets decides which set
        // wins when several hold the shape.
        auto members = setMembers.find(set.hashCode());
        if (members != setMembers.end() && members->second.count(hash)) {
            source = set.object();
            break;
        }
    }
    utility::ApplyCustomAttributes(source, mesh.get());

    // A shape with one instance gets a transform at key 0.0 and a record for ParseMeshMotion. An
    // instanced shape gets a transform per path and no record, so the shutter-end pass leaves it
    // alone.
    if (dagNode.instanceCount(true) == 1) {
        meshMotionRecords.push_back({path, path.inclusiveMatrix().transpose(), mesh.get()});
        mesh->motionTransforms[0.0f] = GetTransform(path, !deformable);
    } else {
        MDagPathArray paths;
        dagNode.getAllPaths(paths);
        for (unsigned i = 0; i < paths.length(); ++i) mesh->instanceTransforms.push_back(GetTransform(paths[i], true));
    }
    // Placements are in Maya form, so each is transposed for the converter; matrix[3] is then the
    // translation column. A placement at x = 5 with originOffset[0] = -100 ends at -95.
    for (const MMatrix &placement : placements) {
        TransformMatrix t = MayaMatrixToKestra(placement.transpose());
        t.matrix[3].x += originOffset[0];
        t.matrix[3].y += originOffset[1];
        t.matrix[3].z += originOffset[2];
        mesh->instanceTransforms.push_back(t);
    }

    mesh->materialId = GetSurfaceMaterialID(fnMesh);
    FillTopology(fnMesh, *mesh, deformable ? originOffset : std::array<float, 3>{0.0f, 0.0f, 0.0f});

    // The mesh is complete before it is added, so the lock is held only for the insertion and the
    // scene never holds a half-filled mesh.
    LockScene();
    scene->AddMesh(mesh);
    UnlockScene();
    // A mesh without points or faces is still in the scene but is not listed among the geometry
    // paths.
    if (!mesh->vertices.empty() && !mesh->faceVertexCounts.empty()) geometryPaths.insert(path);
    return mesh.get();
}

} // namespace orvane::orvane_maya

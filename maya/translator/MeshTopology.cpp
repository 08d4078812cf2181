// One Maya polygon mesh's data into a core mesh: points, faces as they are
// (the core refines and triangulates itself), a normal per face-vertex, up
// to two uv sets, per-face material indices and the subdivision settings.

#include "translator/SceneDelegate.h"

#include "maya/MFnComponentListData.h"
#include "maya/MFnSingleIndexedComponent.h"

#include "Scene/Mesh.h"

#include <algorithm>
#include <cstring>

namespace orvane::orvane_maya {

namespace {

// A Maya int array into a core index list, element by element.
template <typename Out>
void CopyInts(const MIntArray &in, std::vector<Out> &out) {
    out.resize(in.length());
    for (unsigned i = 0; i < in.length(); ++i) out[i] = static_cast<Out>(in[i]);
}

// The shader feeding a shading engine: the Arnold slot first, then Maya's.
MObject ShaderOf(const MObject &engine) {
    // Returns a null object when neither slot has an incoming connection; both callers test for
    // that before reading a name.
    MFnDependencyNode fn(engine);
    for (const char *slot : {"aiSurfaceShader", "surfaceShader"}) {
        const MPlug plug = fn.findPlug(slot, true);
        MPlugArray sources;
        if (plug.connectedTo(sources, true, false) && sources.length() > 0) return sources[0].node();
    }
    return MObject();
}

// Copies raw bytes and leaves numElements alone, so the caller sets the count and picks a data
// type that matches T. Six int32_t values fill 24 bytes. An empty list skips the copy, since its
// data pointer may be null.
template <typename T>
void Store(Primvar &primvar, const std::vector<T> &elements) {
    primvar.data.resize(elements.size() * sizeof(T));
    if (!elements.empty()) std::memcpy(primvar.data.data(), elements.data(), primvar.data.size());
}

// A node without the attribute reads as 0, which FillTopology treats as no subdivision.
short ShortAttribute(const MFnDependencyNode &fn, const char *name) {
    const MPlug plug = fn.findPlug(name, true);
    return plug.isNull() ? short{0} : plug.asShort();
}

} // namespace

// Takes the first set connected to instance 0 and gives the name of its shader, or an empty string
// if there is no set or no shader. ProcessMeshModification compares this name with the stored one
// to notice a new assignment.
std::string SceneDelegate::GetSurfaceMaterialID(const MFnDagNode &node) const {
    MObjectArray sets, components;
    node.getConnectedSetsAndMembers(0, sets, components, false);
    if (sets.length() == 0) return {};
    const MObject shader = ShaderOf(sets[0]);
    return shader.isNull() ? std::string() : MFnDependencyNode(shader).name().asChar();
}

// Returns at most two sets, padded to a common length: sets of 4 and 6 uvs both come back with 6
// entries. setNames and coordinates stay parallel, so index k means the same set in both.
void GetUVCoords(const MFnMesh &mesh, MStringArray &setNames, std::vector<std::vector<compute::float2>> &coordinates) {
    mesh.getUVSetNames(setNames);
    if (setNames.length() > 2) setNames.setLength(2);
    coordinates.assign(setNames.length(), {});
    size_t longest = 0;
    for (unsigned k = 0; k < setNames.length(); ++k) {
        MFloatArray u, v;
        mesh.getUVs(u, v, &setNames[k]);
        // Guards against u and v arrays of different lengths; surplus values are dropped.
        const unsigned n = std::min(u.length(), v.length());
        for (unsigned i = 0; i < n; ++i) coordinates[k].push_back(compute::float2{u[i], v[i]});
        longest = std::max(longest, coordinates[k].size());
    }
    // The padding is never indexed by its own set; zeros keep it plain.
    for (auto &list : coordinates) list.resize(longest, compute::float2{0.0f, 0.0f});
}

// Gives the number of materials, never less than 1, with one index per face into names. The early
// returns leave names empty and every face at 0, which callers read as a single material held
// elsewhere.
int32_t GetFaceMaterials(const MFnMesh &mesh, std::vector<int32_t> &faceMaterial, std::vector<std::string> &names) {
    faceMaterial.assign(static_cast<size_t>(std::max(mesh.numPolygons(), 0)), 0);
    names.clear();
    int32_t groups = 0;
    const MPlug instances = mesh.findPlug("instObjGroups", true);
    if (instances.isNull() || instances.numElements() == 0) return 1;
    const MPlug instance = instances.elementByPhysicalIndex(0);
    MPlugArray targets;
    // The whole object in one shading engine.
    if (instance.connectedTo(targets, false, true)) return 1;
    // Child 0 of an instObjGroups element is its array of object groups, and child 0 of a group is
    // the list of components it covers.
    const MPlug objectGroups = instance.child(0);
    for (unsigned g = 0; g < objectGroups.numElements(); ++g) {
        const MPlug group = objectGroups.elementByPhysicalIndex(g);
        MFnComponentListData list(group.child(0).asMObject());
        if (list.length() == 0) continue;
        MIntArray faces;
        MFnSingleIndexedComponent(list[0]).getElements(faces);
        group.connectedTo(targets, false, true);
        for (unsigned t = 0; t < targets.length(); ++t) {
            const MObject engine = targets[t].node();
            if (!engine.hasFn(MFn::kShadingEngine)) continue;
            const MObject shader = ShaderOf(engine);
            // A group without a shader is passed over before anything is counted, so the indices
            // stay dense and groups equals names.size() after each pass.
            if (shader.isNull()) continue;
            names.push_back(MFnDependencyNode(shader).name().asChar());
            // The first group needs no writing because faces start at 0, and faces in no group
            // share that material. With faces 0-2 in the first group and 3-5 in the second, the
            // result is 0,0,0,1,1,1 and the count is 2. Face numbers outside the mesh are ignored.
            if (groups > 0)
                for (unsigned i = 0; i < faces.length(); ++i)
                    if (const int f = faces[i]; f >= 0 && static_cast<size_t>(f) < faceMaterial.size())
                        faceMaterial[f] = groups;
            ++groups;
            // One engine per group: going on could add a second name for the same faces.
            break;
        }
    }
    return groups > 0 ? groups : 1;
}

// Serves both the first translation and later edits of a mesh already in the scene, so it
// overwrites the target in place. The offset is added to the points themselves; callers pass
// originOffset for deformable meshes and zeros for rigid ones.
void SceneDelegate::FillTopology(const MFnMesh &mesh, Mesh &target, const std::array<float, 3> &offset) const {
    MPointArray points;
    mesh.getPoints(points, MSpace::kObject);
    target.vertices.resize(points.length());
    for (unsigned i = 0; i < points.length(); ++i)
        target.vertices[i] = compute::float3{static_cast<float>(points[i].x) + offset[0],
                                             static_cast<float>(points[i].y) + offset[1],
                                             static_cast<float>(points[i].z) + offset[2]};

    MIntArray counts, vertexList;
    mesh.getVertices(counts, vertexList);
    CopyInts(counts, target.faceVertexCounts);
    CopyInts(vertexList, target.faceVertexIndices);
    // Total face-vertices; a total of zero makes the uv loop below skip its sets.
    size_t corners = 0;
    for (unsigned i = 0; i < counts.length(); ++i) corners += static_cast<size_t>(std::max(counts[i], 0));

    MFloatVectorArray normals;
    MIntArray normalCounts, normalIds;
    mesh.getNormals(normals, MSpace::kObject);
    mesh.getNormalIds(normalCounts, normalIds);
    std::vector<compute::float3> faceNormals;
    // Runs across all faces, because normalIds is one flat list with the faces end to end. Each id
    // is replaced by its vector, so four corners sharing normal 3 store it four times and the
    // primvar needs no indices. An id out of range gives the up vector (0, 1, 0), which keeps
    // later corners aligned.
    size_t id = 0;
    for (unsigned face = 0; face < normalCounts.length(); ++face)
        for (int count = normalCounts[face], k = 0; k < count && id < normalIds.length(); ++k, ++id) {
            const int n = normalIds[static_cast<unsigned>(id)];
            faceNormals.push_back(n >= 0 && static_cast<unsigned>(n) < normals.length()
                                      ? compute::float3{normals[n].x, normals[n].y, normals[n].z}
                                      : compute::float3{0.0f, 1.0f, 0.0f});
        }
    if (!faceNormals.empty()) {
        Primvar normal(PrimvarVaryingType::FaceVarying, PrimvarDataType::Float3, 0);
        normal.numElements = static_cast<uint32_t>(faceNormals.size());
        Store(normal, faceNormals);
        target.primvars["normal"] = std::move(normal);
    }

    MStringArray setNames;
    std::vector<std::vector<compute::float2>> coordinates;
    GetUVCoords(mesh, setNames, coordinates);
    for (unsigned k = 0; k < setNames.length(); ++k) {
        MIntArray uvCounts, uvIds;
        mesh.getAssignedUVs(uvCounts, uvIds, &setNames[k]);
        // A set that is assigned to no face, or has no values, yields no primvar at all.
        if (uvCounts.length() == 0 || uvIds.length() == 0 || coordinates[k].empty() || corners == 0) continue;
        const size_t length = coordinates[k].size();
        Primvar uv(PrimvarVaryingType::FaceVarying, PrimvarDataType::Float2, 0);
        uv.numElements = static_cast<uint32_t>(length);
        Store(uv, coordinates[k]);
        // Unlike the normals, uvs keep their shared values and get an index per corner. This
        // position moves only on faces that have uvs, because uvIds holds nothing for the others.
        // With two quads and uvCounts 0,4, the indices are 0,0,0,0 followed by uvIds[0] to
        // uvIds[3].
        size_t next = 0;
        for (unsigned f = 0; f < uvCounts.length(); ++f) {
            if (uvCounts[f] == 0) {
                // A face without uvs in this set reads the set's first one.
                const int faceCorners = f < counts.length() ? counts[f] : 0;
                // Without these fillers, the indices of all later faces would slide onto the wrong
                // corners.
                uv.indices.insert(uv.indices.end(), static_cast<size_t>(std::max(faceCorners, 0)), 0u);
                continue;
            }
            for (int k2 = 0; k2 < uvCounts[f] && next < uvIds.length(); ++k2, ++next) {
                const int u = uvIds[static_cast<unsigned>(next)];
                uv.indices.push_back(u >= 0 && static_cast<size_t>(u) < length ? static_cast<uint32_t>(u) : 0u);
            }
        }
        // The first set is stored as "uv" whatever Maya calls it; the second keeps its Maya name.
        target.primvars[k == 0 ? std::string("uv") : setNames[k].asChar()] = std::move(uv);
    }

    std::vector<int32_t> faceMaterial;
    std::vector<std::string> names;
    // With one material, materialId is enough. With more, material_id holds a value per face that
    // indexes materialIds, so both must come from the same call.
    if (GetFaceMaterials(mesh, faceMaterial, names) > 1) {
        target.materialIds = names;
        Primvar ids(PrimvarVaryingType::Uniform, PrimvarDataType::UInt, 0);
        ids.numElements = static_cast<uint32_t>(faceMaterial.size());
        Store(ids, faceMaterial);
        target.primvars["material_id"] = std::move(ids);
    }

    // The normals above are the ones to render with.
    target.leftHanded = false;

    // Maya's smooth preview wins when it is on with a nonzero level, then Arnold's subdivision if
    // its type is above 0, else the level is 0. Preview on at level 2 with 4 Arnold iterations
    // gives 2; preview on at level 0 falls through to Arnold's 4 if its type is set.
    const MPlug smooth = mesh.findPlug("displaySmoothMesh", true);
    const short smoothLevel = ShortAttribute(mesh, "smoothLevel");
    const MPlug subdivType = mesh.findPlug("aiSubdivType", true);
    if (!smooth.isNull() && smooth.asBool() && smoothLevel != 0)
        target.subdivisionLevel = smoothLevel;
    else if (!subdivType.isNull() && subdivType.asInt() > 0)
        target.subdivisionLevel = ShortAttribute(mesh, "aiSubdivIterations");
    else
        target.subdivisionLevel = 0;
    target.subdivisionScheme = 1;

    const MPlug height = mesh.findPlug("aiDispHeight", true);
    // A shape without this attribute keeps the scale the mesh already had.
    if (!height.isNull()) target.displacementScale = height.asFloat();

    const MPlug boundary = mesh.findPlug("osdFvarBoundary", true);
    // A missing attribute counts as 0 and takes the default, as do values outside 1 to 3. Every
    // branch sets the whole triple, so a refill keeps nothing of the previous choice.
    switch (boundary.isNull() ? 0 : boundary.asInt()) {
    case 1: target.fvarBoundary = {1, 1, 1}; break;
    case 2: target.fvarBoundary = {1, 0, 1}; break;
    case 3: target.fvarBoundary = {0, 0, 1}; break;
    default: target.fvarBoundary = {0, 0, 0}; break;
    }
}

} // namespace orvane::orvane_maya

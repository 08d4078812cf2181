// Mesh shapes: the geometry a test gives a mesh node, read back through
// MFnMesh.

#include "State.h"

#include "maya/MFnMesh.h"
#include "maya/MPlug.h"

#include <cmath>
#include <utility>

using namespace fakemaya;

namespace {

// Stores test geometry on mesh nodes and reads it back, and also holds the matrix inverse.
// SetMeshData fills in missing normals before it stores the mesh, so the MFnMesh getters can copy
// arrays out as they are. Those getters go through Of, which gives this empty mesh for a node
// without geometry, so they return empty arrays and need no null checks. Point keys are kept
// beside the mesh and replace its points in getPoints according to the current frame.
const MeshData kEmpty;

// Newell's normal of one face.
MFloatVector FaceNormal(const MeshData &m, size_t first, int count) {
    // Sums over the edges, so concave or slightly bent faces work too. The square (0,0), (1,0),
    // (1,1), (0,1) in the xy plane sums to z = 2 and gives (0,0,1). Vertex indices must lie within
    // points.
    double x = 0, y = 0, z = 0;
    for (int k = 0; k < count; ++k) {
        const MPoint &a = m.points[m.vertices[first + k]];
        const MPoint &b = m.points[m.vertices[first + (k + 1) % count]];
        x += (a.y - b.y) * (a.z + b.z);
        y += (a.z - b.z) * (a.x + b.x);
        z += (a.x - b.x) * (a.y + b.y);
    }
    return MFloatVector(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)).normal();
}

// A null name means the first set; a name that matches nothing gives nullptr. The result points
// into m and lives no longer than m.
const UVSet *FindSet(const MeshData &m, const MString *name) {
    if (m.uvSets.empty()) return nullptr;
    if (!name) return &m.uvSets.front();
    for (const UVSet &s : m.uvSets)
        if (s.name == name->str()) return &s;
    return nullptr;
}

} // namespace

namespace fakemaya {
void SetMeshData(const MObject &mesh, const MeshData &data) {
    if (!mesh.node) return;
    MeshData m = data;
    // Without normals, each face gets one of its own, and ids that came along are dropped since
    // they index nothing. Normals without ids are taken as one per point, so the vertex list
    // serves as ids.
    if (m.normals.empty()) {
        m.normalIds.clear();
        size_t first = 0;
        for (size_t f = 0; f < m.counts.size(); ++f) {
            m.normals.push_back(FaceNormal(m, first, m.counts[f]));
            // One id per face corner: counts {3, 4} give 0,0,0,1,1,1,1.
            for (int k = 0; k < m.counts[f]; ++k) m.normalIds.push_back(static_cast<int>(f));
            first += static_cast<size_t>(m.counts[f]);
        }
    } else if (m.normalIds.empty()) {
        m.normalIds = m.vertices;
    }
    mesh.node->mesh = m;
    // Fired after the mesh is stored, so a listener that reads it back sees the new geometry.
    FireAttributeChanged(mesh.node.get(), nullptr);
}
void SetMeshPointsKey(const MObject &mesh, double frame, const std::vector<MPoint> &points) {
    if (mesh.node) mesh.node->pointKeys[frame] = points;
}
} // namespace fakemaya

MFnMesh::MFnMesh(const MObject &object, MStatus *status) : MFnDagNode(object, status) {
    // The base constructor has already written the status; this only turns it to failure for a
    // node that is no mesh.
    if (status && !(object.node && object.node->apiType == MFn::kMesh)) *status = MStatus::kFailure;
}
MFnMesh::MFnMesh(const MDagPath &path, MStatus *status) : MFnMesh(path.node(), status) {}

namespace {
const MeshData &Of(const MObject &node) { return node.node && node.node->mesh ? *node.node->mesh : kEmpty; }
} // namespace

MStatus MFnMesh::getPoints(MPointArray &points, MSpace::Space) const {
    Check("MFnMesh::getPoints");
    points.values = Of(node).points;
    if (!node.node || node.node->pointKeys.empty()) return MStatus::kSuccess;
    const auto &keys = node.node->pointKeys;
    // Linear between the keys of the current time, as keyed values are.
    const double t = S().frame;
    // Finds the first key at or after t. Past the last key the last points hold, and before the
    // first key the first points hold.
    auto hi = keys.lower_bound(t);
    if (hi == keys.end()) points.values = std::prev(hi)->second;
    else if (hi == keys.begin() || hi->first == t) points.values = hi->second;
    else {
        auto lo = std::prev(hi);
        // With keys at frames 0 and 10 and t = 2.5, w is 0.25, so an x going from 0 to 4 reads 1.
        // The two frames differ here, so the divisor is above zero.
        const double w = (t - lo->first) / (hi->first - lo->first);
        points.values = lo->second;
        // If the keys differ in length, points that the later key lacks stay where the earlier key
        // has them.
        for (size_t i = 0; i < points.values.size() && i < hi->second.size(); ++i) {
            MPoint &p = points.values[i];
            const MPoint &q = hi->second[i];
            p = MPoint(p.x + (q.x - p.x) * w, p.y + (q.y - p.y) * w, p.z + (q.z - p.z) * w);
        }
    }
    return MStatus::kSuccess;
}
MStatus MFnMesh::getVertices(MIntArray &counts, MIntArray &vertices) const {
    Check("MFnMesh::getVertices");
    counts.values = Of(node).counts;
    vertices.values = Of(node).vertices;
    return MStatus::kSuccess;
}
MStatus MFnMesh::getNormals(MFloatVectorArray &normals, MSpace::Space) const {
    Check("MFnMesh::getNormals");
    normals.values = Of(node).normals;
    return MStatus::kSuccess;
}
MStatus MFnMesh::getNormalIds(MIntArray &counts, MIntArray &ids) const {
    Check("MFnMesh::getNormalIds");
    counts.values = Of(node).counts;
    ids.values = Of(node).normalIds;
    return MStatus::kSuccess;
}
MStatus MFnMesh::getUVSetNames(MStringArray &names) const {
    Check("MFnMesh::getUVSetNames");
    names.clear();
    for (const UVSet &s : Of(node).uvSets) names.append(MString(s.name));
    return MStatus::kSuccess;
}
MStatus MFnMesh::getUVs(MFloatArray &u, MFloatArray &v, const MString *set) const {
    Check("MFnMesh::getUVs");
    // Cleared before the lookup, so a failed call does not leave an earlier set's values behind.
    u.clear();
    v.clear();
    const UVSet *s = FindSet(Of(node), set);
    if (!s) return MStatus::kFailure;
    u.values = s->u;
    v.values = s->v;
    return MStatus::kSuccess;
}
MStatus MFnMesh::getAssignedUVs(MIntArray &counts, MIntArray &ids, const MString *set) const {
    Check("MFnMesh::getAssignedUVs");
    counts.clear();
    ids.clear();
    const UVSet *s = FindSet(Of(node), set);
    if (!s) return MStatus::kFailure;
    counts.values = s->counts;
    ids.values = s->ids;
    return MStatus::kSuccess;
}
int MFnMesh::numPolygons(MStatus *status) const {
    if (status) *status = MStatus::kSuccess;
    return static_cast<int>(Of(node).counts.size());
}

MMatrix MMatrix::inverse() const {
    // Gauss-Jordan with partial pivoting; a singular matrix gives identity.
    double a[4][8];
    // The left half starts as this matrix and the right half as identity; row steps that turn the
    // left into identity turn the right into the inverse.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 8; ++c) a[r][c] = c < 4 ? matrix[r][c] : (c - 4 == r ? 1.0 : 0.0);
    for (int c = 0; c < 4; ++c) {
        int pivot = c;
        // Taking the largest entry of the column avoids dividing by zero or by a tiny number: a
        // first column of 0,0,2,0 brings row 2 to the top.
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
        if (std::fabs(a[pivot][c]) < 1e-300) return MMatrix();
        for (int k = 0; k < 8; ++k) std::swap(a[c][k], a[pivot][k]);
        // Copied out because the loop overwrites a[c][c] with 1 while later columns still need the
        // old divisor; f below is saved for the same reason.
        const double d = a[c][c];
        for (int k = 0; k < 8; ++k) a[c][k] /= d;
        for (int r = 0; r < 4; ++r) {
            if (r == c) continue;
            const double f = a[r][c];
            for (int k = 0; k < 8; ++k) a[r][k] -= f * a[c][k];
        }
    }
    MMatrix out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out.matrix[r][c] = a[r][c + 4];
    return out;
}


// Particle instancers: node uuids, the input points' named arrays and the
// transformation matrix built from components.

#include "State.h"

#include "maya/MFnArrayAttrsData.h"
#include "maya/MFnDependencyNode.h"
#include "maya/MTransformationMatrix.h"

#include <cmath>
#include <cstdio>

using namespace fakemaya;

// Answers questions about node identity, particle arrays and composed matrices from in-memory
// state. SetInstancerPoints packs the point lists into one Data block of named arrays and hangs it
// on the node's inputPoints attribute; MPlug::getValue hands out that same block, and
// MFnArrayAttrsData reads it by name. Separately, MTransformationMatrix keeps scale, rotation and
// translation as components: the first accepted setter turns composed on, and from then on
// asMatrix builds its result from them instead of returning m.
MUuid MFnDependencyNode::uuid(MStatus *status) const {
    Check("MFnDependencyNode::uuid");
    if (status) *status = node.node ? MStatus::kSuccess : MStatus::kFailure;
    if (!node.node) return MUuid();
    char text[40];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012x", node.node->hash);
    return MUuid(text);
}

MFnArrayAttrsData::MFnArrayAttrsData(const MObject &d, MStatus *status) : data(d) {
    if (status) *status = d.data ? MStatus::kSuccess : MStatus::kFailure;
}
// Vectors are looked up before doubles, so a name present in both maps reports kVectorArray. The
// status is kSuccess even when nothing is found; the return value or kInvalid in type tells the
// caller.
bool MFnArrayAttrsData::checkArrayExist(const MString &name, Type &type, MStatus *status) const {
    if (status) *status = MStatus::kSuccess;
    type = kInvalid;
    if (!data.data) return false;
    if (data.data->vectors.count(name.str())) type = kVectorArray;
    else if (data.data->doubles.count(name.str())) type = kDoubleArray;
    return type != kInvalid;
}
// An absent name is a failure here, unlike in checkArrayExist, and so is a name that holds
// doubles.
MVectorArray MFnArrayAttrsData::vectorArray(const MString &name, MStatus *status) const {
    MVectorArray out;
    const bool found = data.data && data.data->vectors.count(name.str());
    if (status) *status = found ? MStatus::kSuccess : MStatus::kFailure;
    if (found)
        for (const auto &v : data.data->vectors.at(name.str())) out.append(MVector(v[0], v[1], v[2]));
    return out;
}
MDoubleArray MFnArrayAttrsData::doubleArray(const MString &name, MStatus *status) const {
    MDoubleArray out;
    const bool found = data.data && data.data->doubles.count(name.str());
    if (status) *status = found ? MStatus::kSuccess : MStatus::kFailure;
    if (found) out.values = data.data->doubles.at(name.str());
    return out;
}

MStatus MTransformationMatrix::setScale(const double scale[3], MSpace::Space) {
    composed = true;
    for (int i = 0; i < 3; ++i) s[i] = scale[i];
    return MStatus::kSuccess;
}
MStatus MTransformationMatrix::setRotation(const double rotation[3], RotationOrder order) {
    // The order is refused before composed changes, because asMatrix multiplies x, y, z and has no
    // branch for another order.
    if (order != kXYZ) return MStatus::kFailure;
    composed = true;
    for (int i = 0; i < 3; ++i) r[i] = rotation[i];
    return MStatus::kSuccess;
}
MStatus MTransformationMatrix::setTranslation(const MVector &translation, MSpace::Space) {
    composed = true;
    t = translation;
    return MStatus::kSuccess;
}
MMatrix MTransformationMatrix::asMatrix() const {
    if (!composed) return m;
    // Row vectors: p' = p S Rx Ry Rz T.
    MMatrix scale, rx, ry, rz, move;
    for (int i = 0; i < 3; ++i) scale[i][i] = s[i];
    const double cx = std::cos(r[0]), sx = std::sin(r[0]), cy = std::cos(r[1]), sy = std::sin(r[1]),
                 cz = std::cos(r[2]), sz = std::sin(r[2]);
    rx[1][1] = cx, rx[1][2] = sx, rx[2][1] = -sx, rx[2][2] = cx;
    ry[0][0] = cy, ry[0][2] = -sy, ry[2][0] = sy, ry[2][2] = cy;
    rz[0][0] = cz, rz[0][1] = sz, rz[1][0] = -sz, rz[1][1] = cz;
    move[3][0] = t.x, move[3][1] = t.y, move[3][2] = t.z;
    // With scale 2, a z turn of 90 degrees and translation (5,0,0), the point (1,0,0) becomes
    // (2,0,0), then (0,2,0), then (5,2,0).
    return scale * rx * ry * rz * move;
}

namespace fakemaya {
void SetInstancerPoints(const MObject &instancer, const InstancerPoints &points) {
    if (!instancer.node) return;
    auto data = std::make_shared<Data>();
    auto vectors = [&](const char *name, const std::vector<MVector> &list) {
        // An empty list makes no entry, so checkArrayExist reports the name as absent and not as a
        // zero-length array.
        if (list.empty()) return;
        auto &out = data->vectors[name];
        for (const MVector &v : list) out.push_back({v.x, v.y, v.z});
    };
    vectors("position", points.position);
    vectors("rotation", points.rotation);
    vectors("scale", points.scale);
    if (!points.objectIndex.empty()) data->doubles["objectIndex"] = points.objectIndex;
    auto a = instancer.node->Find("inputPoints");
    if (!a) {
        a = std::make_shared<Attribute>();
        a->longName = "inputPoints";
        a->shortName = "inp";
        instancer.node->attributes.push_back(a);
    }
    // The whole block is swapped, so arrays from an earlier call do not linger, while anyone still
    // holding the old block keeps its values.
    a->data = data;
}
} // namespace fakemaya

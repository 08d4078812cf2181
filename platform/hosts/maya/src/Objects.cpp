// Values, nodes, plugs, paths and the function sets over them.

#include "State.h"

#include "maya/MDagPath.h"
#include "maya/MDistance.h"
#include "maya/MFnAttribute.h"
#include "maya/MFnCamera.h"
#include "maya/MFnDagNode.h"
#include "maya/MFnEnumAttribute.h"
#include "maya/MFnNumericAttribute.h"
#include "maya/MFnSet.h"
#include "maya/MFnStringArrayData.h"
#include "maya/MFnStringData.h"
#include "maya/MFileObject.h"
#include "maya/MFnTypedAttribute.h"
#include "maya/MItDag.h"
#include "maya/MItDependencyNodes.h"
#include "maya/MItSelectionList.h"
#include "maya/MNodeClass.h"
#include "maya/MObjectHandle.h"
#include "maya/MPlug.h"
#include "maya/MRenderUtil.h"
#include "maya/MSelectionList.h"
#include "maya/MTime.h"
#include "maya/MTransformationMatrix.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>

using namespace fakemaya;

// Implements handles, plugs, paths, function sets and iterators over one scene reached through
// S(). An MObject is a thin handle to a node, an attribute or a data block, and function sets read
// and write through it, so copies of a handle see the same state. An MPlug pairs a node with an
// attribute, or with a textual element path where no attribute is stored. Paths list their nodes
// from the top down; the iterators and selection lists collect paths or nodes up front. Failures
// are reported by status codes together with empty or default values.
const MObject MObject::kNullObj;

MFn::Type MObject::apiType() const {
    Check("MObject::apiType");
    if (node) return node->apiType;
    if (attribute) {
        // An explicit api type wins over the kind, which is how a colour attribute reports
        // kAttribute3Float although its kind is Compound.
        if (attribute->api != MFn::kInvalid) return attribute->api;
        switch (attribute->kind) {
        case Kind::Numeric: return MFn::kNumericAttribute;
        case Kind::Enum: return MFn::kEnumAttribute;
        case Kind::String:
        case Kind::StringArray:
        case Kind::Matrix: return MFn::kTypedAttribute;
        case Kind::Compound: return MFn::kCompoundAttribute;
        }
    }
    if (data) return MFn::kStringArrayData;
    return MFn::kInvalid;
}

bool MObject::hasFn(MFn::Type type) const {
    Check("MObject::hasFn");
    // A node answers to each type in its fnTypes list, so one node can match several types; the
    // other handles compare against their single own type.
    if (node) return std::find(node->fnTypes.begin(), node->fnTypes.end(), type) != node->fnTypes.end();
    if (isNull()) return false;
    const MFn::Type own = apiType();
    // Maya's pairs and triples of floats are numeric compounds.
    if ((own == MFn::kAttribute2Float || own == MFn::kAttribute3Float) &&
        (type == MFn::kNumericAttribute || type == MFn::kCompoundAttribute))
        return true;
    return own == type;
}

// Handles without a node all hash to 0, so 0 does not identify an object.
unsigned int MObjectHandle::hashCode() const {
    Check("MObjectHandle::hashCode");
    return handled.node ? handled.node->hash : 0u;
}
// The handle's shared pointer can keep a Node in memory after it leaves the scene, so the alive
// flag decides and not the pointer alone.
bool MObjectHandle::isValid() const { return handled.node && handled.node->alive; }

void MStatus::perror(const MString &text) const {
    Check("MStatus::perror");
    // The message is kept in S().errors as well as printed, so it can be examined afterwards.
    S().errors.push_back(text.str() + ": status " + std::to_string(static_cast<int>(code)));
    std::fprintf(stderr, "%s\n", S().errors.back().c_str());
}

MString &MString::toLowerCase() {
    // The cast to unsigned char matters: tolower is undefined for the negative values a plain char
    // can have. The change works byte by byte.
    for (char &c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return *this;
}
// Gives a byte offset, or -1 when the text does not occur; an empty search text is found at 0.
int MString::indexW(const MString &other) const {
    const auto at = text.find(other.text);
    return at == std::string::npos ? -1 : static_cast<int>(at);
}
// Reads leading digits, so "12abc" gives 12; text without a number gives 0, which cannot be told
// from a real 0.
int MString::asInt() const { return std::atoi(text.c_str()); }

namespace {
// Gives how many of a unit fit into one second, so frame rates stand as they are and hours become
// a fraction.
double PerSecond(MTime::Unit unit) {
    switch (unit) {
    case MTime::kHours: return 1.0 / 3600.0;
    case MTime::kMinutes: return 1.0 / 60.0;
    case MTime::kSeconds: return 1.0;
    case MTime::kMilliseconds: return 1000.0;
    case MTime::kGames: return 15.0;
    case MTime::kFilm: return 24.0;
    case MTime::kPALFrame: return 25.0;
    case MTime::kNTSCFrame: return 30.0;
    default: return 24.0;
    }
}
// Gives the size of one unit in millimetres, the reverse sense of PerSecond; MDistance::as
// therefore multiplies by the source factor and divides by the target's.
double Millimetres(MDistance::Unit unit) {
    switch (unit) {
    case MDistance::kInches: return 25.4;
    case MDistance::kFeet: return 304.8;
    case MDistance::kYards: return 914.4;
    case MDistance::kMiles: return 1609344.0;
    case MDistance::kMillimeters: return 1.0;
    case MDistance::kCentimeters: return 10.0;
    case MDistance::kKilometers: return 1e6;
    case MDistance::kMeters: return 1000.0;
    default: return 10.0;
    }
}
} // namespace

// Goes through seconds: 48 kFilm frames are 2 seconds, which makes 60 in kNTSCFrame.
double MTime::as(Unit unit) const { return amount / PerSecond(timeUnit) * PerSecond(unit); }
MTime::Unit MTime::uiUnit() { return kFilm; }
// Goes through millimetres: 2 feet are 609.6 mm, which makes 60.96 centimetres.
double MDistance::as(Unit unit) const { return amount * Millimetres(distanceUnit) / Millimetres(unit); }

// With row vectors the left operand acts first, so the order of factors matters. The result is
// built in a separate matrix, which keeps both operands intact while they are read.
MMatrix MMatrix::operator*(const MMatrix &right) const {
    MMatrix out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) sum += matrix[r][k] * right.matrix[k][c];
            out.matrix[r][c] = sum;
        }
    return out;
}
MMatrix MMatrix::transpose() const {
    MMatrix out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out.matrix[r][c] = matrix[c][r];
    return out;
}
// Compares exactly, with no tolerance, so two matrices that differ by rounding are unequal.
bool MMatrix::operator==(const MMatrix &other) const {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (matrix[r][c] != other.matrix[r][c]) return false;
    return true;
}

// Row vectors put the translation into the fourth row, not the fourth column.
MVector MTransformationMatrix::getTranslation(MSpace::Space, MStatus *status) const {
    if (status) *status = MStatus::kSuccess;
    return MVector(m[3][0], m[3][1], m[3][2]);
}
MStatus MTransformationMatrix::getScale(double scale[3], MSpace::Space) const {
    // Each scale is the length of a row and so is never negative; a mirrored axis keeps its flip
    // in the rows themselves.
    for (int r = 0; r < 3; ++r) scale[r] = MVector(m[r][0], m[r][1], m[r][2]).length();
    return MStatus::kSuccess;
}
MQuaternion MTransformationMatrix::rotation() const {
    double s[3];
    getScale(s, MSpace::kTransform);
    double r[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i][j] = s[i] > 0 ? m[i][j] / s[i] : 0.0;
    // Rows are the images of the axes (row vectors), so the rotation matrix in
    // column form is the transpose.
    const double trace = r[0][0] + r[1][1] + r[2][2];
    MQuaternion q;
    // Each branch takes its root from a sum that is well above zero for a rotation, since a small
    // root would make the divisions unstable. A z turn of 90 degrees has trace 1, k about 0.354,
    // and gives z = w = 0.707.
    if (trace > 0) {
        const double k = 0.5 / std::sqrt(trace + 1.0);
        q = MQuaternion((r[1][2] - r[2][1]) * k, (r[2][0] - r[0][2]) * k, (r[0][1] - r[1][0]) * k, 0.25 / k);
    } else if (r[0][0] > r[1][1] && r[0][0] > r[2][2]) {
        const double k = 2.0 * std::sqrt(1.0 + r[0][0] - r[1][1] - r[2][2]);
        q = MQuaternion(0.25 * k, (r[1][0] + r[0][1]) / k, (r[2][0] + r[0][2]) / k, (r[1][2] - r[2][1]) / k);
    } else if (r[1][1] > r[2][2]) {
        const double k = 2.0 * std::sqrt(1.0 + r[1][1] - r[0][0] - r[2][2]);
        q = MQuaternion((r[1][0] + r[0][1]) / k, 0.25 * k, (r[2][1] + r[1][2]) / k, (r[2][0] - r[0][2]) / k);
    } else {
        const double k = 2.0 * std::sqrt(1.0 + r[2][2] - r[0][0] - r[1][1]);
        q = MQuaternion((r[2][0] + r[0][2]) / k, (r[2][1] + r[1][2]) / k, 0.25 * k, (r[0][1] - r[1][0]) / k);
    }
    return q;
}

// ---- paths ----

MObject MDagPath::node(MStatus *status) const {
    Check("MDagPath::node");
    // An empty path is the failing case; otherwise the last entry is the node the path names.
    if (status) *status = nodes.empty() ? MStatus::kFailure : MStatus::kSuccess;
    return nodes.empty() ? MObject() : ObjectOf(nodes.back());
}
MObject MDagPath::transform(MStatus *status) const {
    Check("MDagPath::transform");
    // The search runs from the end upwards, so a path ending in a transform gives that transform
    // and a path ending in a shape gives the nearest one above it.
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it)
        if ((*it)->apiType == MFn::kTransform) {
            if (status) *status = MStatus::kSuccess;
            return ObjectOf(*it);
        }
    if (status) *status = MStatus::kFailure;
    return MObject();
}
MStatus MDagPath::extendToShape() {
    Check("MDagPath::extendToShape");
    if (nodes.empty()) return MStatus::kFailure;
    // A path that already ends in something other than a transform counts as extended and stays as
    // it is.
    if (nodes.back()->apiType != MFn::kTransform) return MStatus::kSuccess;
    std::shared_ptr<Node> shape;
    // Child transforms are passed over, and exactly one other child must remain. The path grows
    // after the loop, so the failing returns leave it unchanged.
    for (const auto &child : nodes.back()->children)
        if (child->apiType != MFn::kTransform) {
            if (shape) return MStatus::kFailure; // more than one shape
            shape = child;
        }
    if (!shape) return MStatus::kFailure;
    nodes.push_back(shape);
    return MStatus::kSuccess;
}
MStatus MDagPath::pop(unsigned count) {
    Check("MDagPath::pop");
    // Checked first because the unsigned subtraction below would wrap to a huge size. Popping the
    // full length is allowed and leaves an empty path.
    if (count > nodes.size()) return MStatus::kFailure;
    nodes.resize(nodes.size() - count);
    return MStatus::kSuccess;
}
unsigned MDagPath::length() const { return static_cast<unsigned>(nodes.size()); }
bool MDagPath::isVisible(MStatus *status) const {
    Check("MDagPath::isVisible");
    if (status) *status = MStatus::kSuccess;
    // A zero on one ancestor hides the whole path, while a node without the attribute does not
    // hide anything. An empty path is not visible.
    for (const auto &n : nodes)
        if (auto v = n->Find("visibility"); v && v->Number() == 0.0) return false;
    return !nodes.empty();
}
MMatrix MDagPath::inclusiveMatrix(MStatus *status) const {
    Check("MDagPath::inclusiveMatrix");
    if (status) *status = MStatus::kSuccess;
    MMatrix m;
    // For a group G above a shape H, m is G after the first step and H * G after the second, so a
    // point passes through its own matrix before the group's.
    for (const auto &n : nodes) m = n->Matrix() * m; // row vectors: the end's matrix first
    return m;
}
MString MDagPath::fullPathName(MStatus *status) const {
    Check("MDagPath::fullPathName");
    if (status) *status = MStatus::kSuccess;
    std::string out;
    // Each name gets its own bar, as in |group|shape; an empty path gives an empty string.
    for (const auto &n : nodes) out += "|" + n->name;
    return out;
}
MString MDagPath::partialPathName(MStatus *status) const {
    if (status) *status = MStatus::kSuccess;
    return nodes.empty() ? MString() : MString(nodes.back()->name);
}

// ---- plugs ----

MPlug::MPlug(const MObject &node, const MObject &attribute) : node_(node), attribute_(attribute) {}

namespace {
// Gives a borrowed pointer, null when the handle holds no attribute, so callers test it before
// use.
const Attribute *A(const MObject &attribute) { return attribute.attribute.get(); }
// The shared handle of an attribute known by address (a compound parent),
// found through its own parent or array, or among the nodes' attributes.
std::shared_ptr<Attribute> Owner(const Attribute &a) {
    // Back links are raw addresses, but a plug needs shared ownership. The existing shared pointer
    // has to be found, since wrapping the address in a new one would free the attribute twice.
    if (a.parent)
        for (const auto &c : a.parent->children)
            if (c.get() == &a) return c;
    if (a.arrayOf)
        for (const auto &[i, e] : a.arrayOf->elements)
            if (e.get() == &a) return e;
    // Attributes without a back link are top-level ones, so the scene is searched by address; null
    // comes back when nothing holds it.
    for (const auto &n : S().nodes)
        for (const auto &top : n->attributes) {
            if (top.get() == &a) return top;
            for (const auto &[i, e] : top->elements)
                if (e.get() == &a) return e;
        }
    return nullptr;
}
// An attribute's name below its node: Maya names a child of an array
// element by its path, any other child alone.
std::string AttributePath(const Attribute &a, bool longNames) {
    // An attribute without a short name goes by its long name even when short names are asked for.
    std::string own = longNames || a.shortName.empty() ? a.longName : a.shortName;
    // Appended piece by piece: g++ 12 misreads a chain of + that starts at
    // a literal as overlapping copies.
    if (a.arrayOf) own.append("[").append(std::to_string(a.logicalIndex)).append("]");
    // A child x of element 3 of pts is named pts[3].x: the call on the parent gives pts[3] and the
    // own name follows. A child of a plain compound is just x.
    if (a.parent && a.parent->arrayOf) return AttributePath(*a.parent, longNames) + "." + own;
    return own;
}
} // namespace

// The numeric getters share asDouble, and with it the kind check and the status. Any value but
// zero is true, and the integer casts cut off the fraction, so 2.9 reads as 2.
bool MPlug::asBool(MStatus *status) const { return asDouble(status) != 0.0; }
short MPlug::asShort(MStatus *status) const { return static_cast<short>(asDouble(status)); }
int MPlug::asInt(MStatus *status) const { return static_cast<int>(asDouble(status)); }
long long MPlug::asInt64(MStatus *status) const { return static_cast<long long>(asDouble(status)); }
float MPlug::asFloat(MStatus *status) const { return static_cast<float>(asDouble(status)); }
double MPlug::asDouble(MStatus *status) const {
    Check("MPlug::asDouble");
    const Attribute *a = A(attribute_);
    // Enums are stored as numbers and can be read this way; strings, matrices and compounds give 0
    // with a failure status.
    const bool ok = a && (a->kind == Kind::Numeric || a->kind == Kind::Enum);
    if (status) *status = ok ? MStatus::kSuccess : MStatus::kFailure;
    return ok ? a->Number() : 0.0;
}
MAngle MPlug::asMAngle(MStatus *status) const {
    Check("MPlug::asMAngle");
    const Attribute *a = A(attribute_);
    // What counts is the api type and not the kind, so a plain number attribute is refused even
    // though asDouble reads it.
    const bool ok = a && a->api == MFn::kUnitAttribute;
    if (status) *status = ok ? MStatus::kSuccess : MStatus::kFailure;
    return MAngle(ok ? a->Number() : 0.0);
}
MString MPlug::asString(MStatus *status) const {
    Check("MPlug::asString");
    const Attribute *a = A(attribute_);
    const bool ok = a && a->kind == Kind::String;
    if (status) *status = ok ? MStatus::kSuccess : MStatus::kFailure;
    return ok ? MString(a->text) : MString();
}
MStatus MPlug::getValue(MObject &data) const {
    Check("MPlug::getValue");
    const Attribute *a = A(attribute_);
    // A stored block is handed out first, whatever the attribute's kind, and it is shared and not
    // copied. This is the way inputPoints reaches MFnArrayAttrsData.
    if (a && a->data) {
        // Resetting the handle drops a node or attribute the caller's object held, which apiType
        // would otherwise report before the data.
        data = MObject();
        data.data = a->data;
        return MStatus::kSuccess;
    }
    if (!a || a->kind != Kind::StringArray) return MStatus::kFailure;
    data = MObject();
    // String arrays are copied into a new block, so later changes to the attribute do not reach
    // the caller.
    data.data = std::make_shared<Data>();
    data.data->strings = a->strings;
    return MStatus::kSuccess;
}
MStatus MPlug::setString(const MString &value) {
    Check("MPlug::setString");
    if (!attribute_.attribute || attribute_.attribute->kind != Kind::String) return MStatus::kFailure;
    attribute_.attribute->text = value.str();
    // Listeners run after the text is stored and can read the new value.
    FireAttributeChanged(node_.node.get(), attribute_.attribute);
    return MStatus::kSuccess;
}
// Integers and booleans go through setFloat, so they too drop the keys and notify listeners.
MStatus MPlug::setInt(int value) { return setFloat(static_cast<float>(value)); }
MStatus MPlug::setBool(bool value) { return setFloat(value ? 1.0f : 0.0f); }
MStatus MPlug::setFloat(float value) {
    Check("MPlug::setFloat");
    if (!attribute_.attribute || attribute_.attribute->kind == Kind::String) return MStatus::kFailure;
    attribute_.attribute->value = value;
    // A constant replaces keyed values; with the keys gone, MAnimUtil::isAnimated no longer finds
    // the attribute animated by its own keys.
    attribute_.attribute->keys.clear();
    FireAttributeChanged(node_.node.get(), attribute_.attribute);
    return MStatus::kSuccess;
}
unsigned MPlug::numChildren() const {
    return attribute_.attribute ? static_cast<unsigned>(attribute_.attribute->children.size()) : 0u;
}
MPlug MPlug::child(unsigned index, MStatus *status) const {
    Check("MPlug::child");
    // A textual plug has no Attribute children, so its child is worked out from the path itself.
    if (!element_.empty()) {
        // The structure below an instance's groups: its object groups, and
        // each group's component list.
        const bool group = element_.back() == ']' && element_.find(".objectGroups[") != std::string::npos;
        // A path ending in an index is an instance unless it is already inside objectGroups. Child
        // 0 of instObjGroups[0] is instObjGroups[0].objectGroups, and child 0 of
        // instObjGroups[0].objectGroups[2] adds .objectGrpCompList.
        const bool instance = element_.back() == ']' && !group;
        if (index == 0 && (instance || group)) {
            if (status) *status = MStatus::kSuccess;
            return Element(node_, element_ + (instance ? ".objectGroups" : ".objectGrpCompList"));
        }
        if (status) *status = MStatus::kFailure;
        return MPlug();
    }
    if (!attribute_.attribute || index >= attribute_.attribute->children.size()) {
        if (status) *status = MStatus::kFailure;
        return MPlug();
    }
    if (status) *status = MStatus::kSuccess;
    MObject c;
    c.attribute = attribute_.attribute->children[index];
    return MPlug(node_, c);
}
MPlug MPlug::parent(MStatus *status) const {
    const Attribute *a = A(attribute_);
    if (!a || !a->parent) {
        if (status) *status = MStatus::kFailure;
        return MPlug();
    }
    if (status) *status = MStatus::kSuccess;
    MObject p;
    // The parent link is a raw address, so Owner looks up the shared pointer the new plug has to
    // hold.
    p.attribute = Owner(*a->parent);
    return MPlug(node_, p);
}
MString MPlug::name(MStatus *status) const {
    Check("MPlug::name");
    if (status) *status = isNull() ? MStatus::kFailure : MStatus::kSuccess;
    if (isNull()) return MString();
    return MString(node_.node->name + "." + Path());
}
MString MPlug::partialName(bool includeNodeName, bool, bool includeInstancedIndices, bool, bool,
                           bool useLongNames) const {
    if (isNull()) return MString();
    // A textual plug is already spelled out and is used as it stands, so useLongNames has no
    // effect on it.
    std::string own = element_.empty() ? AttributePath(*attribute_.attribute, useLongNames) : element_;
    // The index of an instance's set groups is the instance number, which
    // Maya names only when asked to.
    const std::string instanced = "instObjGroups[";
    // The search from position 0 tests for a prefix. instObjGroups[0].objectGroups[1] becomes
    // instObjGroups.objectGroups[1]: the first index goes and later ones stay.
    if (!includeInstancedIndices && own.rfind(instanced, 0) == 0 && own.find(']') != std::string::npos)
        own = "instObjGroups" + own.substr(own.find(']') + 1);
    return includeNodeName ? MString(node_.node->name + "." + own) : MString(own);
}
bool MPlug::isArray() const { return attribute_.attribute && attribute_.attribute->array; }
MPlug MPlug::elementByLogicalIndex(unsigned index, MStatus *status) const {
    Check("MPlug::elementByLogicalIndex");
    if (!isArray()) {
        if (status) *status = MStatus::kFailure;
        return MPlug();
    }
    // The reference is to the slot in the map, so filling it stores the element, and the next
    // request for this index returns the same one. Asking for a plug can thus change the
    // attribute.
    auto &e = attribute_.attribute->elements[index];
    if (!e) {
        // Maya makes the element on demand, as a copy of the array's kind.
        e = std::make_shared<Attribute>();
        e->longName = attribute_.attribute->longName;
        e->shortName = attribute_.attribute->shortName;
        e->kind = attribute_.attribute->kind;
        e->numericType = attribute_.attribute->numericType;
        // The element points back by raw address while the array owns it; a shared pointer in both
        // directions would keep both alive forever.
        e->arrayOf = attribute_.attribute.get();
        e->logicalIndex = index;
    }
    if (status) *status = MStatus::kSuccess;
    MObject o;
    o.attribute = e;
    return MPlug(node_, o);
}
unsigned MPlug::logicalIndex(MStatus *status) const {
    const Attribute *a = A(attribute_);
    // A plain attribute returns 0, which is also a legal index, so the status is needed to tell
    // them apart.
    if (status) *status = a && a->arrayOf ? MStatus::kSuccess : MStatus::kFailure;
    return a && a->arrayOf ? a->logicalIndex : 0u;
}

// ---- dependency and DAG nodes ----

MFnDependencyNode::MFnDependencyNode(const MObject &object, MStatus *status) {
    const MStatus s = setObject(object);
    if (status) *status = s;
}
MStatus MFnDependencyNode::setObject(const MObject &object) {
    Check("MFnDependencyNode::setObject");
    // The object is stored even when it is not a node, so a failed call still drops the previous
    // node, and later calls check node.node for themselves.
    node = object;
    return object.node ? MStatus::kSuccess : MStatus::kFailure;
}
MObject MFnDependencyNode::create(const MString &type, const MString &name, MStatus *status) {
    Check("MFnDependencyNode::create");
    // The function set is attached to the new node at once, so further calls work on it without
    // setObject.
    node = fakemaya::CreateNode(type.str(), name.str());
    if (status) *status = MStatus::kSuccess;
    return node;
}

MString MFnDependencyNode::typeName(MStatus *status) const {
    Check("MFnDependencyNode::typeName");
    if (status) *status = node.node ? MStatus::kSuccess : MStatus::kFailure;
    return node.node ? MString(node.node->typeName) : MString();
}
MString MFnDependencyNode::name(MStatus *status) const {
    Check("MFnDependencyNode::name");
    if (status) *status = node.node ? MStatus::kSuccess : MStatus::kFailure;
    return node.node ? MString(node.node->name) : MString();
}
MPlug MFnDependencyNode::findPlug(const MString &attribute, bool, MStatus *status) const {
    Check("MFnDependencyNode::findPlug");
    // Stored attributes come first, then names found in connections, then the set groups of DAG
    // nodes. The first hit wins, so a stored attribute hides a connection of the same name.
    std::shared_ptr<Attribute> a = node.node ? node.node->Find(attribute.str()) : nullptr;
    if (!a && node.node) {
        // An attribute a connection names exists on its node.
        for (const Connection &c : S().connections)
            if ((c.source == node.node.get() && c.sourcePlug == attribute.str()) ||
                (c.destination == node.node.get() && c.destinationPlug == attribute.str())) {
                if (status) *status = MStatus::kSuccess;
                // There is no Attribute behind this plug, just the name as text.
                return MPlug::Element(node, attribute.str());
            }
    }
    if (!a && node.node && node.node->dag && (attribute.str() == "instObjGroups" || attribute.str() == "iog")) {
        // Every DAG node has its instances' set groups.
        if (status) *status = MStatus::kSuccess;
        // Both spellings lead to the long name, which partialName and child depend on.
        return MPlug::Element(node, "instObjGroups");
    }
    if (status) *status = a ? MStatus::kSuccess : MStatus::kInvalidParameter;
    if (!a) return MPlug();
    MObject attr;
    attr.attribute = a;
    return MPlug(node, attr);
}
bool MFnDependencyNode::hasAttribute(const MString &attribute) const {
    Check("MFnDependencyNode::hasAttribute");
    // Stricter than findPlug: a name known just from a connection, or the implied instObjGroups,
    // gives false here.
    return node.node && node.node->Find(attribute.str());
}
MStatus MFnDependencyNode::addAttribute(const MObject &attribute) {
    Check("MFnDependencyNode::addAttribute");
    if (!node.node || !attribute.attribute) return MStatus::kFailure;
    // Long names must be unique on a node, so adding the same definition twice fails the second
    // time.
    if (node.node->Find(attribute.attribute->longName)) return MStatus::kFailure;
    // The node receives a clone, so one definition can be added to several nodes.
    node.node->attributes.push_back(attribute.attribute->Clone());
    return MStatus::kSuccess;
}
MPlug MFnDependencyNode::findPlug(const MObject &attribute, bool, MStatus *status) const {
    Check("MFnDependencyNode::findPlug");
    // The pair is taken as given, without a check that the attribute belongs to the node; pass one
    // obtained from this node.
    const bool ok = node.node && attribute.attribute;
    if (status) *status = ok ? MStatus::kSuccess : MStatus::kInvalidParameter;
    return ok ? MPlug(node, attribute) : MPlug();
}
unsigned MFnDependencyNode::attributeCount(MStatus *status) const {
    Check("MFnDependencyNode::attributeCount");
    if (status) *status = node.node ? MStatus::kSuccess : MStatus::kFailure;
    // Counts the same Flat() list that attribute() indexes, so the loop from 0 to the count covers
    // it. Adding attributes inside such a loop can shift the positions.
    return node.node ? static_cast<unsigned>(node.node->Flat().size()) : 0u;
}
MObject MFnDependencyNode::attribute(unsigned index, MStatus *status) const {
    Check("MFnDependencyNode::attribute");
    MObject a;
    if (node.node) {
        auto flat = node.node->Flat();
        if (index < flat.size()) a.attribute = flat[index];
    }
    if (status) *status = a.attribute ? MStatus::kSuccess : MStatus::kFailure;
    return a;
}
bool MRenderUtil::exactFileTextureName(const MObject &fileNode, MString &texturePath, bool, const MString &,
                                       MStatus *status) {
    Check("MRenderUtil::exactFileTextureName");
    auto a = fileNode.node ? fileNode.node->Find("fileTextureName") : nullptr;
    const bool ok = a && a->kind == Kind::String;
    // The output is overwritten on failure too, so an old path cannot be mistaken for this node's.
    // The text is returned as stored, with no look at the disk.
    texturePath = ok ? MString(a->text) : MString();
    if (status) *status = ok ? MStatus::kSuccess : MStatus::kFailure;
    return ok;
}

MFnDagNode::MFnDagNode(const MObject &object, MStatus *status) : MFnDependencyNode(object, status) {
    // The base constructor accepts any node; this narrows the status to DAG nodes.
    if (status && !(object.node && object.node->dag)) *status = MStatus::kFailure;
}
MFnDagNode::MFnDagNode(const MDagPath &path, MStatus *status) : MFnDagNode(path.node(), status) {}
MStatus MFnDagNode::getPath(MDagPath &path) const {
    Check("MFnDagNode::getPath");
    auto paths = PathsOf(node.node);
    if (paths.empty()) return MStatus::kFailure;
    // An instanced node has several paths, and this takes the first; use a path from MItDag where
    // the instance matters.
    path = paths.front();
    return MStatus::kSuccess;
}
unsigned MFnDagNode::childCount(MStatus *status) const {
    Check("MFnDagNode::childCount");
    if (status) *status = MStatus::kSuccess;
    return node.node ? static_cast<unsigned>(node.node->children.size()) : 0u;
}
MObject MFnDagNode::child(unsigned index, MStatus *status) const {
    Check("MFnDagNode::child");
    // The range check runs before the index is used, and an empty node fails the same way.
    if (!node.node || index >= node.node->children.size()) {
        if (status) *status = MStatus::kFailure;
        return MObject();
    }
    if (status) *status = MStatus::kSuccess;
    return ObjectOf(node.node->children[index]);
}
MString MFnDagNode::fullPathName(MStatus *status) const {
    MDagPath p;
    getPath(p);
    return p.fullPathName(status);
}

MFnCamera::MFnCamera(const MDagPath &path, MStatus *status) : MFnCamera(path.node(), status) {}
MFnCamera::MFnCamera(const MObject &object, MStatus *status) {
    Check("MFnCamera::MFnCamera");
    const bool ok = object.node && object.node->apiType == MFn::kCamera;
    // An object of another type is not kept, so the getters return their fallbacks instead of
    // reading attributes that merely share a name.
    if (ok) node = object;
    if (status) *status = ok ? MStatus::kSuccess : MStatus::kInvalidParameter;
}
// The fallback covers both an empty function set and a camera without the attribute. The getters
// leave their status argument untouched, so a caller cannot learn from it which case applied.
double MFnCamera::Number(const char *attribute, double fallback) const {
    Check("MFnCamera");
    if (!node.node) return fallback;
    auto a = node.node->Find(attribute);
    return a ? a->Number() : fallback;
}
double MFnCamera::focalLength(MStatus *) const { return Number("focalLength", 35.0); }
double MFnCamera::horizontalFilmAperture(MStatus *) const { return Number("horizontalFilmAperture", 1.417); }
double MFnCamera::verticalFilmAperture(MStatus *) const { return Number("verticalFilmAperture", 0.945); }
// The attribute is spelled nearClipPlane, unlike the method; the far plane follows the same
// pattern.
double MFnCamera::nearClippingPlane(MStatus *) const { return Number("nearClipPlane", 0.1); }
double MFnCamera::farClippingPlane(MStatus *) const { return Number("farClipPlane", 10000.0); }
double MFnCamera::fStop(MStatus *) const { return Number("fStop", 5.6); }
double MFnCamera::focusDistance(MStatus *) const { return Number("focusDistance", 5.0); }
bool MFnCamera::isDepthOfField(MStatus *) const { return Number("depthOfField", 0.0) != 0.0; }
MFnCamera::FilmFit MFnCamera::filmFit(MStatus *) const {
    // The stored number is cut to an integer and taken as the enum value without a range check, so
    // the attribute must hold one of the enum's numbers.
    return static_cast<FilmFit>(static_cast<int>(Number("filmFit", 0.0)));
}
bool MFnCamera::isOrtho(MStatus *) const { return Number("orthographic", 0.0) != 0.0; }

MFnStringArrayData::MFnStringArrayData(const MObject &object, MStatus *status) : data(object) {
    if (status) *status = object.data ? MStatus::kSuccess : MStatus::kFailure;
}
MStatus MFnStringArrayData::copyTo(MStringArray &out) const {
    Check("MFnStringArrayData::copyTo");
    // On failure the caller's array is left as it was; array() passes in a new one and so returns
    // it empty.
    if (!data.data) return MStatus::kFailure;
    out = MStringArray(data.data->strings);
    return MStatus::kSuccess;
}
MStringArray MFnStringArrayData::array(MStatus *status) const {
    MStringArray out;
    const MStatus s = copyTo(out);
    if (status) *status = s;
    return out;
}

MStatus MFnSet::getMembers(MSelectionList &members, bool) const {
    Check("MFnSet::getMembers");
    if (!node.node) return MStatus::kFailure;
    // Members are appended to what the list already holds, each with its first path if it has one.
    for (const MObject &m : node.node->members) members.add(m);
    return MStatus::kSuccess;
}

// ---- attribute definitions ----

MString MFnAttribute::name() const { return attr.attribute ? MString(attr.attribute->longName) : MString(); }
MString MFnAttribute::shortName() const { return attr.attribute ? MString(attr.attribute->shortName) : MString(); }
// The attribute must exist first: before create, the setters here find no attribute and return a
// failure.
MStatus MFnAttribute::setKeyable(bool on) {
    if (!attr.attribute) return MStatus::kFailure;
    attr.attribute->keyable = on;
    return MStatus::kSuccess;
}
namespace {
// Takes a pointer to the member so that one body serves the four flags. They are optional values,
// which keeps a flag that was never set apart from one set to false.
MStatus Flag(const MObject &attr, std::optional<bool> Attribute::*flag, bool on) {
    if (!attr.attribute) return MStatus::kFailure;
    (*attr.attribute).*flag = on;
    return MStatus::kSuccess;
}
} // namespace
MStatus MFnAttribute::setStorable(bool on) { return Flag(attr, &Attribute::storable, on); }
MStatus MFnAttribute::setReadable(bool on) { return Flag(attr, &Attribute::readable, on); }
MStatus MFnAttribute::setWritable(bool on) { return Flag(attr, &Attribute::writable, on); }
MStatus MFnAttribute::setChannelBox(bool on) { return Flag(attr, &Attribute::channelBox, on); }

namespace {
// Common start for the create methods: each call allocates a new attribute, so a function set can
// be reused without changing the attribute it made before.
MObject NewAttribute(const MString &longName, const MString &shortName, Kind kind) {
    Check("attribute creation");
    MObject o;
    o.attribute = std::make_shared<Attribute>();
    o.attribute->longName = longName.str();
    o.attribute->shortName = shortName.str();
    o.attribute->kind = kind;
    return o;
}
} // namespace

MObject MFnNumericAttribute::create(const MString &longName, const MString &shortName, MFnNumericData::Type type,
                                    double defaultValue, MStatus *status) {
    attr = NewAttribute(longName, shortName, Kind::Numeric);
    attr.attribute->numericType = type;
    attr.attribute->value = defaultValue;
    if (type == MFnNumericData::k2Int || type == MFnNumericData::k2Short) {
        // A pair changes from Numeric to Compound and keeps its values in two children named by
        // position: size gets size0 and size1.
        attr.attribute->kind = Kind::Compound;
        for (int i = 0; i < 2; ++i) {
            auto child = std::make_shared<Attribute>();
            child->longName = longName.str() + std::to_string(i);
            child->numericType = MFnNumericData::kInt;
            child->value = defaultValue;
            // The raw back link avoids an ownership cycle, since the parent already holds the
            // child by shared pointer.
            child->parent = attr.attribute.get();
            attr.attribute->children.push_back(child);
        }
    }
    if (status) *status = MStatus::kSuccess;
    return attr;
}
MObject MFnNumericAttribute::create(const MString &longName, const MString &shortName, const MObject &child0,
                                    const MObject &child1, MStatus *status) {
    attr = NewAttribute(longName, shortName, Kind::Compound);
    for (const MObject *c : {&child0, &child1})
        if (c->attribute) attr.attribute->children.push_back(c->attribute);
    if (status) *status = MStatus::kSuccess;
    return attr;
}
MObject MFnNumericAttribute::create(const MString &longName, const MString &shortName, const MObject &child0,
                                    const MObject &child1, const MObject &child2, MStatus *status) {
    attr = NewAttribute(longName, shortName, Kind::Compound);
    for (const MObject *c : {&child0, &child1, &child2})
        if (c->attribute) {
            // The child is shared, not copied, so later changes through its own handle show in the
            // compound; handles without an attribute are skipped.
            attr.attribute->children.push_back(c->attribute);
            c->attribute->parent = attr.attribute.get();
        }
    // With this type set, hasFn accepts the attribute as both numeric and compound.
    attr.attribute->api = MFn::kAttribute3Float;
    if (status) *status = MStatus::kSuccess;
    return attr;
}
MObject MFnNumericAttribute::createColor(const MString &longName, const MString &shortName, MStatus *status) {
    attr = NewAttribute(longName, shortName, Kind::Compound);
    attr.attribute->api = MFn::kAttribute3Float;
    // The suffix goes on both names: tint with short name tn gets tintR and tnR, then G and B.
    for (const char *suffix : {"R", "G", "B"}) {
        auto c = std::make_shared<Attribute>();
        c->longName = longName.str() + suffix;
        c->shortName = shortName.str() + suffix;
        c->numericType = MFnNumericData::kFloat;
        c->parent = attr.attribute.get();
        attr.attribute->children.push_back(c);
    }
    if (status) *status = MStatus::kSuccess;
    return attr;
}
MStatus MFnNumericAttribute::setDefault(double x, double y, double z) {
    // Needs three children, so it works after createColor but fails for a pair or a single number,
    // and nothing has been written when it does.
    if (!attr.attribute || attr.attribute->children.size() < 3) return MStatus::kFailure;
    const double v[3] = {x, y, z};
    for (int i = 0; i < 3; ++i) attr.attribute->children[i]->value = v[i];
    return MStatus::kSuccess;
}
MFnNumericData::Type MFnNumericAttribute::unitType(MStatus *status) const {
    const bool ok = attr.attribute && attr.attribute->kind == Kind::Numeric;
    if (status) *status = ok ? MStatus::kSuccess : MStatus::kFailure;
    return ok ? attr.attribute->numericType : MFnNumericData::kInvalid;
}
MStatus MFnNumericAttribute::setMin(double v) {
    if (!attr.attribute) return MStatus::kFailure;
    // The limits are only recorded here; MPlug::setFloat stores its value without consulting them.
    attr.attribute->minimum = v;
    return MStatus::kSuccess;
}
MStatus MFnNumericAttribute::setMax(double v) {
    if (!attr.attribute) return MStatus::kFailure;
    attr.attribute->maximum = v;
    return MStatus::kSuccess;
}
MStatus MFnNumericAttribute::setSoftMin(double v) {
    if (!attr.attribute) return MStatus::kFailure;
    attr.attribute->softMinimum = v;
    return MStatus::kSuccess;
}
MStatus MFnNumericAttribute::setSoftMax(double v) {
    if (!attr.attribute) return MStatus::kFailure;
    attr.attribute->softMaximum = v;
    return MStatus::kSuccess;
}
MStatus MFnNumericAttribute::setDefault(double v) {
    if (!attr.attribute) return MStatus::kFailure;
    // The default goes into the same field as the current value, so calling this later overwrites
    // what the attribute holds. Children of a compound all take the same number.
    attr.attribute->value = v;
    for (auto &c : attr.attribute->children) c->value = v;
    return MStatus::kSuccess;
}

MObject MFnEnumAttribute::create(const MString &longName, const MString &shortName, short defaultValue,
                                 MStatus *status) {
    attr = NewAttribute(longName, shortName, Kind::Enum);
    attr.attribute->value = defaultValue;
    if (status) *status = MStatus::kSuccess;
    return attr;
}
MStatus MFnEnumAttribute::addField(const MString &name, short value) {
    if (!attr.attribute) return MStatus::kFailure;
    // Fields keep the order in which they are added, and repeated names or values are not
    // filtered.
    attr.attribute->fields.emplace_back(name.str(), value);
    return MStatus::kSuccess;
}

MObject MFnStringData::create(const MString &text, MStatus *status) {
    MObject o;
    o.data = std::make_shared<Data>();
    // A single string is kept as a list of one, the form from which MFnTypedAttribute::create
    // takes its default.
    o.data->strings = {text.str()};
    if (status) *status = MStatus::kSuccess;
    return o;
}
MObject MFnTypedAttribute::create(const MString &longName, const MString &shortName, MFnData::Type type,
                                  const MObject &defaultValue, MStatus *status) {
    // Any type other than a string array or a matrix becomes a String attribute.
    attr = NewAttribute(longName, shortName,
                        type == MFnData::kStringArray ? Kind::StringArray
                        : type == MFnData::kMatrix    ? Kind::Matrix
                                                      : Kind::String);
    // Just the string type takes over a default, and an empty list is tested first because front()
    // on it is undefined.
    if (defaultValue.data && type == MFnData::kString && !defaultValue.data->strings.empty())
        attr.attribute->text = defaultValue.data->strings.front();
    if (status) *status = MStatus::kSuccess;
    return attr;
}
MFnData::Type MFnTypedAttribute::attrType(MStatus *status) const {
    const Attribute *a = attr.attribute.get();
    // Numbers, enums and compounds are not typed attributes and give kInvalid with a failure
    // status.
    const bool ok = a && (a->kind == Kind::String || a->kind == Kind::StringArray || a->kind == Kind::Matrix);
    if (status) *status = ok ? MStatus::kSuccess : MStatus::kFailure;
    if (!ok) return MFnData::kInvalid;
    if (a->kind == Kind::Matrix) return MFnData::kMatrix;
    return a->kind == Kind::String ? MFnData::kString : MFnData::kStringArray;
}

MStatus MNodeClass::addExtensionAttribute(const MObject &attribute) const {
    Check("MNodeClass::addExtensionAttribute");
    if (!attribute.attribute) return MStatus::kFailure;
    const std::string cls = type.str();
    // Duplicates are refused before anything is registered, so a second call with the same long
    // name adds neither an attribute nor a record.
    for (const auto &p : S().extensions[cls])
        if (p->longName == attribute.attribute->longName) return MStatus::kFailure;
    S().extensions[cls].push_back(attribute.attribute->Clone());
    // Nodes that already exist get the attribute as well, each its own clone, so a value set on
    // one does not show on another. A node that has the name keeps what it has.
    for (const auto &n : S().nodes)
        if (n->typeName == cls && !n->Find(attribute.attribute->longName))
            n->attributes.push_back(attribute.attribute->Clone());
    const Attribute &a = *attribute.attribute;
    // The record copies the definition as it is now, so changes made to the attribute afterwards
    // do not appear in it.
    ExtensionRecord r;
    r.nodeClass = cls;
    r.longName = a.longName;
    r.shortName = a.shortName;
    r.kind = static_cast<int>(attribute.apiType());
    r.numericType = a.kind == Kind::Compound && !a.children.empty() ? static_cast<int>(a.numericType)
                                                                     : static_cast<int>(a.numericType);
    r.defaultValue = a.value;
    r.minimum = a.minimum;
    r.maximum = a.maximum;
    r.softMinimum = a.softMinimum;
    r.softMaximum = a.softMaximum;
    r.keyable = a.keyable;
    r.fields = a.fields;
    S().extensionRecords.push_back(r);
    return MStatus::kSuccess;
}

// ---- iterators and selection ----

MItDag::MItDag(TraversalType, MFn::Type filter, MStatus *status) {
    Check("MItDag::MItDag");
    // A named std::function is needed because the lambda calls itself. Each parent is listed
    // before its children, whatever traversal type is asked for.
    std::function<void(const MDagPath &)> visit = [&](const MDagPath &path) {
        const auto &n = path.nodes.back();
        if (filter == MFn::kInvalid ||
            std::find(n->fnTypes.begin(), n->fnTypes.end(), filter) != n->fnTypes.end())
            paths.push_back(path);
        // Children are visited even when their parent fails the filter; otherwise shapes under a
        // filtered-out transform would be missed. A node under two parents appears once for each
        // path.
        for (const auto &child : n->children) {
            MDagPath p = path;
            p.nodes.push_back(child);
            visit(p);
        }
    };
    // The walk is finished in the constructor, so nodes added to the scene later do not show up in
    // this iterator.
    for (const auto &top : S().world) {
        MDagPath p;
        p.nodes.push_back(top);
        visit(p);
    }
    if (status) *status = MStatus::kSuccess;
}
MStatus MItDag::getPath(MDagPath &path) const {
    Check("MItDag::getPath");
    // Past the end the caller's path stays unchanged.
    if (isDone()) return MStatus::kFailure;
    path = paths[index];
    return MStatus::kSuccess;
}
MObject MItDag::currentItem(MStatus *status) const {
    if (status) *status = isDone() ? MStatus::kFailure : MStatus::kSuccess;
    return isDone() ? MObject() : paths[index].node();
}

MItDependencyNodes::MItDependencyNodes(MFn::Type filter, MStatus *status) {
    Check("MItDependencyNodes::MItDependencyNodes");
    // The matches are collected up front, so creating nodes while iterating does not disturb the
    // loop or extend it.
    for (const auto &n : S().nodes)
        if (filter == MFn::kInvalid || std::find(n->fnTypes.begin(), n->fnTypes.end(), filter) != n->fnTypes.end())
            nodes.push_back(ObjectOf(n));
    if (status) *status = MStatus::kSuccess;
}
MObject MItDependencyNodes::thisNode(MStatus *status) const {
    Check("MItDependencyNodes::thisNode");
    if (status) *status = isDone() ? MStatus::kFailure : MStatus::kSuccess;
    return isDone() ? MObject() : nodes[index];
}

MStatus MSelectionList::add(const MString &name) {
    Check("MSelectionList::add");
    const std::string text = name.str();
    bool found = false;
    // The search does not stop at the first node: when several nodes share a plain name, each of
    // them is added.
    for (const auto &n : S().nodes) {
        if (n->dag) {
            for (const MDagPath &p : PathsOf(n))
                if (n->name == text || p.fullPathName().str() == text) {
                    items.push_back({ObjectOf(n), p});
                    found = true;
                    if (n->name == text) break; // a plain name takes the first path
                }
        } else if (n->name == text) {
            // A node outside the DAG is stored with an empty path, so getDependNode finds it while
            // getDagPath fails.
            items.push_back({ObjectOf(n), MDagPath()});
            found = true;
        }
    }
    return found ? MStatus::kSuccess : MStatus::kInvalidParameter;
}
MStatus MSelectionList::add(const MDagPath &path) {
    items.push_back({path.node(), path});
    return MStatus::kSuccess;
}
MStatus MSelectionList::add(const MObject &node) {
    auto paths = PathsOf(node.node);
    // Given just a node, the list takes its first path; the overload for MDagPath keeps the exact
    // instance.
    items.push_back({node, paths.empty() ? MDagPath() : paths.front()});
    return MStatus::kSuccess;
}
MStatus MSelectionList::getDagPath(unsigned index, MDagPath &path) const {
    Check("MSelectionList::getDagPath");
    // An entry can exist without a path, so a valid index alone is not enough.
    if (index >= items.size() || !items[index].path.isValid()) return MStatus::kFailure;
    path = items[index].path;
    return MStatus::kSuccess;
}
MStatus MSelectionList::getDependNode(unsigned index, MObject &node) const {
    Check("MSelectionList::getDependNode");
    if (index >= items.size()) return MStatus::kFailure;
    node = items[index].node;
    return MStatus::kSuccess;
}

MItSelectionList::MItSelectionList(const MSelectionList &l, MFn::Type f, MStatus *status) : list(l), filter(f) {
    // Moves to the first match right away, so the iterator never starts on an item the filter
    // rejects.
    Skip();
    if (status) *status = MStatus::kSuccess;
}
MStatus MItSelectionList::next() {
    // The step comes before Skip; without it Skip would stop on the current match again and a loop
    // would not end.
    ++index;
    Skip();
    return MStatus::kSuccess;
}
// After it returns, index stands on a matching item or at the list's length, which marks the end.
// The current item is tested before moving, so a match is not passed over.
void MItSelectionList::Skip() {
    while (index < list.length()) {
        MObject n;
        list.getDependNode(index, n);
        if (filter == MFn::kInvalid || n.hasFn(filter)) return;
        ++index;
    }
}

MString MFileObject::resolvedPath() const {
    const std::string &r = raw.str();
    const auto slash = r.find_last_of('/');
    // Keeps the slash, so joining this with resolvedName gives the raw text back: /a/b/c.png
    // splits into /a/b/ and c.png. Without a slash the directory is empty.
    return slash == std::string::npos ? MString() : MString(r.substr(0, slash + 1));
}
MString MFileObject::resolvedName() const {
    const std::string &r = raw.str();
    const auto slash = r.find_last_of('/');
    // Text without a slash is the name as a whole, and text that ends in one gives an empty name.
    // Backslashes do not count as separators.
    return slash == std::string::npos ? raw : MString(r.substr(slash + 1));
}

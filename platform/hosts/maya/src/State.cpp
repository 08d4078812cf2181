// The fake's state and the controls tests drive.

#include "State.h"

#include "maya/MArgDatabase.h"
#include "maya/MFnDependencyNode.h"
#include "maya/MPlug.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace fakemaya {

// Holds one fake host scene for the whole process and gives tests the means to build it, change it
// and read back what happened. CreateNode and the setters write into the state that S() returns,
// then synchronously call the callbacks registered for that change, so code listening for them
// reacts before the setter returns. Reads such as Number and Matrix are evaluated at the current
// frame when asked, so moving the frame needs no recalculation. Reset empties the scene and
// records the calling thread as the main one, which Check compares against. Only the idle queue
// and the off-main log are locked here.
State &S() {
    // Never destroyed: the plug-in's own process-wide objects may still call
    // into the host while the process exits.
    static State *state = new State;
    return *state;
}

// Records the call but doesn't block it: off the main thread the caller still carries on
// afterwards. The list is locked because several worker threads may append at once.
void Check(const char *call) {
    if (std::this_thread::get_id() == S().mainThread) return;
    std::fprintf(stderr, "fake Maya: %s called off the main thread\n", call);
    std::lock_guard lock{S().offMainMutex};
    S().offMain.push_back(call);
}

// Copying an Attribute copies its shared pointers, so children and elements would be shared with
// the source; they are dropped and cloned one by one instead. The copy's own parent and arrayOf
// keep the source's values until the caller overwrites them, as the two loops do for nested
// clones.
std::shared_ptr<Attribute> Attribute::Clone() const {
    auto copy = std::make_shared<Attribute>(*this);
    copy->children.clear();
    for (const auto &child : children) {
        auto c = child->Clone();
        c->parent = copy.get();
        copy->children.push_back(c);
    }
    copy->elements.clear();
    for (const auto &[index, element] : elements) {
        auto e = element->Clone();
        e->arrayOf = copy.get();
        copy->elements[index] = e;
    }
    return copy;
}

// Keys win over the plain value. Between two keys the result is linear, and outside them the
// nearest key holds: with keys 0 -> 10 and 10 -> 20, frame 2.5 gives w = 0.25 and 12.5, while
// frame 30 gives 20.
double Attribute::Number() const {
    if (keys.empty()) return value;
    const double t = S().frame;
    auto hi = keys.lower_bound(t);
    if (hi == keys.end()) return std::prev(hi)->second;
    // The begin test must come before std::prev below, which has nothing to step back to at the
    // first key.
    if (hi == keys.begin() || hi->first == t) return hi->second;
    auto lo = std::prev(hi);
    const double w = (t - lo->first) / (hi->first - lo->first);
    return lo->second + (hi->second - lo->second) * w;
}

// Resolves a long or short name, an element "list[2]" or an element's child "list[2].child".
// Returns null when some part is missing and creates nothing; Ensure relies on that to decide
// whether to make the attribute.
std::shared_ptr<Attribute> Node::Find(const std::string &attribute) const {
    const auto bracket = attribute.find('[');
    if (bracket != std::string::npos) {
        auto array = Find(attribute.substr(0, bracket));
        const auto close = attribute.find(']', bracket);
        if (!array || close == std::string::npos) return nullptr;
        // strtoul stops at the bracket, so "list[2].child" yields 2. The index is the logical one,
        // a key in a sparse map and not a position.
        const unsigned index = static_cast<unsigned>(std::strtoul(attribute.c_str() + bracket + 1, nullptr, 10));
        auto it = array->elements.find(index);
        if (it == array->elements.end()) return nullptr;
        if (close + 1 == attribute.size()) return it->second;
        // "list[2].child": a child of the element, by name.
        if (attribute[close + 1] != '.') return nullptr;
        // A temporary node borrows the element's children so the rest of the name goes through the
        // same lookup, which also handles further brackets after the dot.
        Node within;
        within.attributes = it->second->children;
        return within.Find(attribute.substr(close + 2));
    }
    const auto named = [&](const Attribute &a) {
        return a.longName == attribute || (!a.shortName.empty() && a.shortName == attribute);
    };
    // Top-level attributes are tried first, so one of them wins over a nested child of the same
    // name that Flat would reach earlier.
    for (const auto &a : attributes)
        if (named(*a)) return a;
    for (const auto &a : Flat())
        if (named(*a)) return a;
    return nullptr;
}

// Lists each attribute ahead of its children, depth first. Array elements are not entered; they
// are reached by index through Find.
std::vector<std::shared_ptr<Attribute>> Node::Flat() const {
    std::vector<std::shared_ptr<Attribute>> flat;
    std::function<void(const std::shared_ptr<Attribute> &)> add = [&](const std::shared_ptr<Attribute> &a) {
        flat.push_back(a);
        for (const auto &c : a->children) add(c);
    };
    for (const auto &a : attributes) add(a);
    return flat;
}

// Follows the same key rules as Number, blending each of the 16 entries on its own. Translation 0
// at frame 0 and 10 at frame 10 gives 4 at frame 4, but a blend of two rotations is in general not
// a pure rotation.
MMatrix Node::Matrix() const {
    if (matrices.empty()) return MMatrix();
    const double t = S().frame;
    auto hi = matrices.lower_bound(t);
    if (hi == matrices.end()) return std::prev(hi)->second;
    if (hi == matrices.begin() || hi->first == t) return hi->second;
    auto lo = std::prev(hi);
    const double w = (t - lo->first) / (hi->first - lo->first);
    MMatrix m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m[r][c] = lo->second[r][c] + (hi->second[r][c] - lo->second[r][c]) * w;
    return m;
}

MObject ObjectOf(const std::shared_ptr<Node> &node) {
    MObject o;
    o.node = node;
    return o;
}

// Turns a raw pointer, as kept in parents and callbacks, back into the owning pointer. It compares
// addresses without following them and returns null for a node that is not in the scene's list.
std::shared_ptr<Node> Shared(Node *node) {
    for (const auto &n : S().nodes)
        if (n.get() == node) return n;
    return nullptr;
}

// Names are not kept unique by CreateNode; with duplicates the node created first is returned.
std::shared_ptr<Node> FindNode(const std::string &name) {
    for (const auto &n : S().nodes)
        if (n->name == name) return n;
    return nullptr;
}

// Returns one path per route from the world down to the node, so a shape under two top-level
// transforms gets two. The order follows the parents list, which decides what PathOf picks. Null
// and non-DAG nodes have no path.
std::vector<MDagPath> PathsOf(const std::shared_ptr<Node> &node) {
    if (!node || !node->dag) return {};
    if (node->parents.empty()) {
        MDagPath p;
        p.nodes.push_back(node);
        return {p};
    }
    std::vector<MDagPath> out;
    for (Node *parent : node->parents)
        for (MDagPath p : PathsOf(Shared(parent))) {
            // The recursion returns the parent's path first, so appending here keeps the nodes in
            // root-to-leaf order.
            p.nodes.push_back(node);
            out.push_back(p);
        }
    return out;
}

// Runs the node's callbacks. A null attribute means a change without a plug: AttributeChanged
// callbacks are skipped while the dirty ones still run.
void FireAttributeChanged(Node *node, const std::shared_ptr<Attribute> &attribute) {
    // Copied first because a callback may add or remove callbacks, which could invalidate the
    // iteration. One that is removed by an earlier callback in this round therefore still runs.
    std::vector<Callback> due;
    for (const auto &[id, cb] : S().callbacks)
        if (cb.node == node) due.push_back(cb);
    MObject object = ObjectOf(Shared(node));
    for (const Callback &cb : due) {
        if (cb.what == Callback::AttributeChanged && attribute) {
            MObject attr;
            attr.attribute = attribute;
            MPlug plug(object, attr), other;
            // The stored function has lost its signature, so the callback's kind must pick the
            // cast; calling through the wrong type is undefined behaviour.
            reinterpret_cast<MNodeMessage::MAttr2PlugFunction>(cb.function)(MNodeMessage::kAttributeSet, plug, other,
                                                                          cb.clientData);
        } else if (cb.what == Callback::Dirty) {
            reinterpret_cast<MNodeMessage::MNodeFunction>(cb.function)(object, cb.clientData);
        } else if (cb.what == Callback::DirtyBasic) {
            reinterpret_cast<MNodeMessage::MBasicFunction>(cb.function)(cb.clientData);
        }
    }
}

namespace {

// What a node type reports: its main API type, the full list of function types it supports, and
// whether it lives in the DAG.
struct TypeInfo {
    MFn::Type api;
    std::vector<MFn::Type> fns;
    bool dag;
};

// Maps a type name to its traits. An unlisted name becomes a plain dependency node outside the
// DAG, so CreateNode ignores a parent given for it.
TypeInfo InfoOf(const std::string &type) {
    using F = MFn;
    if (type == "transform") return {F::kTransform, {F::kDependencyNode, F::kDagNode, F::kTransform}, true};
    if (type == "camera") return {F::kCamera, {F::kDependencyNode, F::kDagNode, F::kCamera}, true};
    if (type == "mesh") return {F::kMesh, {F::kDependencyNode, F::kDagNode, F::kMesh}, true};
    if (type == "objectSet") return {F::kSet, {F::kDependencyNode, F::kSet}, false};
    if (type == "skinCluster") return {F::kSkinClusterFilter, {F::kDependencyNode, F::kSkinClusterFilter}, false};
    // Searching from position 0 only makes this a prefix test, so "animCurveTL" matches too.
    if (type.rfind("animCurve", 0) == 0) return {F::kAnimCurve, {F::kDependencyNode, F::kAnimCurve}, false};
    if (type == "shadingEngine") return {F::kShadingEngine, {F::kDependencyNode, F::kSet, F::kShadingEngine}, false};
    if (type == "uvChooser") return {F::kDependencyNode, {F::kDependencyNode, F::kUvChooser}, false};
    if (type == "stroke" || type == "pfxHair" || type == "pfxToon")
        return {F::kPfxGeometry, {F::kDependencyNode, F::kDagNode, F::kPfxGeometry}, true};
    if (type == "OrvaneSceneProxy" || type == "aiStandIn" || type == "orvGaussianSplatting" ||
        type == "xgmDescription" || type == "xgmSplineDescription" || type == "aiVolume")
        return {F::kPluginShape, {F::kDependencyNode, F::kDagNode, F::kPluginShape}, true};
    // Maya's light shapes; a volume light is also a point light. Arnold's
    // lights are shapes of their plug-in.
    const std::vector<F::Type> light{F::kDependencyNode, F::kDagNode};
    // The last extra type becomes the main one, so order matters: volumeLight passes point then
    // volume, reports kVolumeLight, and still supports kPointLight. The list must not be empty, or
    // kDagNode would be taken.
    const auto lightOf = [&](std::vector<F::Type> extra) {
        extra.insert(extra.begin(), light.begin(), light.end());
        return TypeInfo{extra.back(), extra, true};
    };
    if (type == "pointLight") return lightOf({F::kPointLight});
    if (type == "spotLight") return lightOf({F::kSpotLight});
    if (type == "directionalLight") return lightOf({F::kDirectionalLight});
    if (type == "areaLight") return lightOf({F::kAreaLight});
    if (type == "volumeLight") return lightOf({F::kPointLight, F::kVolumeLight});
    if (type == "ambientLight") return lightOf({F::kAmbientLight});
    if (type == "aiAreaLight" || type == "aiSkyDomeLight" || type == "aiMeshLight") return lightOf({F::kPluginShape});
    if (type == "lightLinker") return {F::kLightLinker, {F::kDependencyNode, F::kLightLinker}, false};
    return {F::kDependencyNode, {F::kDependencyNode}, false};
}

// Makes a loose attribute; the caller adds it to a node or compound and sets its parent.
std::shared_ptr<Attribute> Numeric(const std::string &name, MFnNumericData::Type type, double value) {
    auto a = std::make_shared<Attribute>();
    a->longName = name;
    a->kind = Kind::Numeric;
    a->numericType = type;
    a->value = value;
    return a;
}

// The attribute, made with the given kind when missing.
std::shared_ptr<Attribute> Ensure(const MObject &object, const std::string &name, Kind kind,
                                  MFnNumericData::Type type = MFnNumericData::kDouble) {
    Node *node = object.node.get();
    if (!node) return nullptr;
    // An existing attribute is returned as it is, and the requested kind and type are ignored.
    // SetInt on a DAG node's "visibility" thus leaves it a boolean.
    if (auto a = node->Find(name)) return a;
    auto a = std::make_shared<Attribute>();
    a->longName = name;
    a->kind = kind;
    a->numericType = type;
    // "list[2].child": a child of an element of a compound array, made with
    // its element (and the array) when missing.
    const auto close = name.rfind("].");
    // The last "]." is used, so nesting resolves from the inside out: "a[1].b[3].c" asks for array
    // "a[1].b" and child "c", and the recursive call then makes "a[1]" in the same way.
    const auto open = close == std::string::npos ? std::string::npos : name.rfind('[', close);
    if (open != std::string::npos) {
        auto array = Ensure(object, name.substr(0, open), Kind::Compound);
        array->array = true;
        const unsigned index = static_cast<unsigned>(std::strtoul(name.c_str() + open + 1, nullptr, 10));
        // Indexing inserts an empty slot for a new index, which must be filled before use. Other
        // indices stay absent, so the array is sparse.
        auto &element = array->elements[index];
        if (!element) {
            element = std::make_shared<Attribute>();
            element->longName = array->longName;
            element->shortName = array->shortName;
            element->kind = Kind::Compound;
            element->arrayOf = array.get();
            element->logicalIndex = index;
        }
        // Only the child's own name is kept: in "list[2].child" the bracket closes at 6, and the
        // name starts at 8.
        a->longName = name.substr(close + 2);
        a->parent = element.get();
        element->children.push_back(a);
        return a;
    }
    node->attributes.push_back(a);
    return a;
}

// Setters call this after storing, so a callback that reads the attribute sees the new value.
void Changed(const MObject &object, const std::shared_ptr<Attribute> &a) { FireAttributeChanged(object.node.get(), a); }

void SetNumber(const MObject &node, const std::string &name, MFnNumericData::Type type, double value) {
    auto a = Ensure(node, name, Kind::Numeric, type);
    a->value = value;
    // Number prefers keys to the value, so leftover keys would hide the one just set.
    a->keys.clear();
    Changed(node, a);
}

// Listeners registered for "dependNode" hear about all nodes; others need the exact type name,
// with no inheritance. One for "transform" isn't told about a mesh.
void FireNodeMessage(Callback::What what, const std::shared_ptr<Node> &node) {
    std::vector<Callback> due;
    for (const auto &[id, cb] : S().callbacks)
        if (cb.what == what && (cb.type == "dependNode" || cb.type == node->typeName)) due.push_back(cb);
    MObject object = ObjectOf(node);
    for (const Callback &cb : due) reinterpret_cast<MDGMessage::MNodeFunction>(cb.function)(object, cb.clientData);
}

} // namespace

// Clears the state in place, so references obtained from S() stay valid. It must be called on the
// thread that is to count as main.
void Reset() {
    State &s = S();
    s.mainThread = std::this_thread::get_id();
    s.nodes.clear();
    s.world.clear();
    s.connections.clear();
    s.nodeTypes.clear();
    s.viewportRenderer = true;
    s.fragments = {};
    s.drawOverrides.clear();
    s.swatches.clear();
    s.initializing = nullptr;
    // Restarting the counter gives nodes the same hashes in each test that creates them in the
    // same order.
    s.nextHash = 0x1000;
    s.frame = 0.0;
    s.timeChanges.clear();
    s.mel.clear();
    s.python.clear();
    s.melLog.clear();
    s.pythonLog.clear();
    s.infos.clear();
    s.warnings.clear();
    s.errors.clear();
    s.batch = false;
    s.colorManagement = true;
    s.activeCamera = MDagPath();
    s.selection.clear();
    {
        std::lock_guard lock{s.idleMutex};
        s.idle.clear();
    }
    {
        std::lock_guard lock{s.offMainMutex};
        s.offMain.clear();
    }
    s.callbacks.clear();
    s.renderEditor = true;
    s.renderView = RenderViewRecord();
    s.commands.clear();
    s.result = Result();
    s.extensions.clear();
    s.extensionRecords.clear();
}

// Builds the node completely, lists it and links it into the DAG before announcing it, so a
// NodeAdded callback can already find it, read its attributes and get its path.
MObject CreateNode(const std::string &type, const std::string &name, const MObject &parent) {
    const TypeInfo info = InfoOf(type);
    auto node = std::make_shared<Node>();
    node->name = name;
    node->typeName = type;
    node->apiType = info.api;
    node->fnTypes = info.fns;
    node->dag = info.dag;
    node->hash = S().nextHash++;
    if (info.dag) node->attributes.push_back(Numeric("visibility", MFnNumericData::kBoolean, 1.0));
    if (type == "camera") {
        node->attributes.push_back(Numeric("focalLength", MFnNumericData::kDouble, 35.0));
        node->attributes.push_back(Numeric("horizontalFilmAperture", MFnNumericData::kDouble, 1.417));
        node->attributes.push_back(Numeric("verticalFilmAperture", MFnNumericData::kDouble, 0.945));
        node->attributes.push_back(Numeric("nearClipPlane", MFnNumericData::kDouble, 0.1));
        node->attributes.push_back(Numeric("farClipPlane", MFnNumericData::kDouble, 10000.0));
        node->attributes.push_back(Numeric("fStop", MFnNumericData::kDouble, 5.6));
        node->attributes.push_back(Numeric("focusDistance", MFnNumericData::kDouble, 5.0));
        node->attributes.push_back(Numeric("depthOfField", MFnNumericData::kBoolean, 0.0));
        node->attributes.push_back(Numeric("filmFit", MFnNumericData::kShort, 0.0));
        node->attributes.push_back(Numeric("orthographic", MFnNumericData::kBoolean, 0.0));
    }
    // Cloned so that setting an extension attribute on one node doesn't change it on others of the
    // type.
    for (const auto &proto : S().extensions[type]) node->attributes.push_back(proto->Clone());
    S().nodes.push_back(node);
    if (info.dag) {
        if (parent.node) {
            // The link up is a raw pointer and the link down an owning one, which avoids an
            // ownership cycle.
            node->parents.push_back(parent.node.get());
            parent.node->children.push_back(node);
        } else {
            S().world.push_back(node);
        }
    }
    FireNodeMessage(Callback::NodeAdded, node);
    return ObjectOf(node);
}

// Adds an instance and keeps the existing parents. A node without parents sits in the world list,
// so it has to leave that when it gets its first one.
void AddParent(const MObject &node, const MObject &parent) {
    if (!node.node || !parent.node) return;
    if (node.node->parents.empty()) {
        auto &w = S().world;
        w.erase(std::remove(w.begin(), w.end(), node.node), w.end());
    }
    node.node->parents.push_back(parent.node.get());
    parent.node->children.push_back(node.node);
}

// Announces the removal first, while the node is still listed, linked and connected, so callbacks
// can inspect it.
void RemoveNode(const MObject &object) {
    // This owning copy keeps the node alive while the lists below let go of it.
    auto node = object.node;
    if (!node) return;
    FireNodeMessage(Callback::NodeRemoved, node);
    // Objects held elsewhere can keep the node in memory after this, so the flag marks it as gone
    // from the scene.
    node->alive = false;
    auto &n = S().nodes;
    n.erase(std::remove(n.begin(), n.end(), node), n.end());
    auto &w = S().world;
    w.erase(std::remove(w.begin(), w.end(), node), w.end());
    for (Node *p : node->parents) {
        auto &c = p->children;
        c.erase(std::remove(c.begin(), c.end(), node), c.end());
    }
    // Erasing invalidates the iterator, so the loop continues from the one erase returns.
    for (auto it = S().callbacks.begin(); it != S().callbacks.end();)
        it = it->second.node == node.get() ? S().callbacks.erase(it) : std::next(it);
    auto &links = S().connections;
    // Connections hold raw node pointers, so those with this node at either end must go with it.
    links.erase(std::remove_if(links.begin(), links.end(),
                               [&](const Connection &c) {
                                   return c.source == node.get() || c.destination == node.get();
                               }),
                links.end());
}

// Uses the route through the first parent; the result is an empty path for a node outside the DAG.
MDagPath PathOf(const MObject &node) {
    auto paths = PathsOf(node.node);
    return paths.empty() ? MDagPath() : paths.front();
}

// These four store a double whatever the type; the type matters only if the attribute has to be
// created.
void SetBool(const MObject &n, const std::string &a, bool v) { SetNumber(n, a, MFnNumericData::kBoolean, v); }
void SetInt(const MObject &n, const std::string &a, int v) { SetNumber(n, a, MFnNumericData::kInt, v); }
void SetFloat(const MObject &n, const std::string &a, float v) { SetNumber(n, a, MFnNumericData::kFloat, v); }
void SetDouble(const MObject &n, const std::string &a, double v) { SetNumber(n, a, MFnNumericData::kDouble, v); }
// Sets the three channels, then reports one change on the compound and none on its children.
void SetColor(const MObject &node, const std::string &name, float r, float g, float b) {
    auto a = Ensure(node, name, Kind::Compound);
    if (!a) return;
    a->api = MFn::kAttribute3Float;
    if (a->children.empty())
        for (const char *suffix : {"R", "G", "B"}) {
            // Built from the attribute's long name, so "list[2].color" gets the child "colorR",
            // without the array prefix.
            auto c = Numeric(a->longName + suffix, MFnNumericData::kFloat, 0.0);
            c->parent = a.get();
            a->children.push_back(c);
        }
    const float v[3] = {r, g, b};
    for (size_t i = 0; i < 3 && i < a->children.size(); ++i) a->children[i]->value = v[i];
    Changed(node, a);
}
// The value is stored in radians without conversion; the unit attribute type is what sets it apart
// from a plain double.
void SetAngle(const MObject &node, const std::string &name, double radians) {
    auto a = Ensure(node, name, Kind::Numeric, MFnNumericData::kDouble);
    if (!a) return;
    a->api = MFn::kUnitAttribute;
    a->value = radians;
    a->keys.clear();
    Changed(node, a);
}
void SetFloat2(const MObject &node, const std::string &name, float x, float y) {
    auto a = Ensure(node, name, Kind::Compound);
    if (!a) return;
    a->api = MFn::kAttribute2Float;
    if (a->children.empty())
        for (const char *suffix : {"0", "1"}) {
            auto c = Numeric(a->longName + suffix, MFnNumericData::kFloat, 0.0);
            c->parent = a.get();
            a->children.push_back(c);
        }
    a->children[0]->value = x;
    a->children[1]->value = y;
    Changed(node, a);
}
// Writes one element of a sparse string array: setting index 5 alone creates a single element. The
// change is reported on that element, not on the array.
void SetStringElement(const MObject &node, const std::string &name, unsigned logicalIndex, const std::string &value) {
    auto a = Ensure(node, name, Kind::String);
    if (!a) return;
    a->array = true;
    auto &e = a->elements[logicalIndex];
    if (!e) {
        e = std::make_shared<Attribute>();
        e->longName = name;
        e->kind = Kind::String;
        e->arrayOf = a.get();
        e->logicalIndex = logicalIndex;
    }
    e->text = value;
    Changed(node, e);
}
void SetEnum(const MObject &node, const std::string &name, int value) {
    auto a = Ensure(node, name, Kind::Enum);
    a->value = value;
    Changed(node, a);
}
void SetString(const MObject &node, const std::string &name, const std::string &value) {
    auto a = Ensure(node, name, Kind::String);
    a->text = value;
    Changed(node, a);
}
void SetMatrixAttribute(const MObject &node, const std::string &name, const MMatrix &matrix) {
    auto a = Ensure(node, name, Kind::Matrix);
    if (!a) return;
    // Fresh data each time, so a clone sharing the earlier data keeps its old matrix.
    a->data = std::make_shared<Data>();
    a->data->matrix = matrix;
    Changed(node, a);
}
// Stores the whole list as one attribute's value, unlike SetStringElement, which gives each string
// its own element.
void SetStringArray(const MObject &node, const std::string &name, const std::vector<std::string> &values) {
    auto a = Ensure(node, name, Kind::StringArray);
    a->strings = values;
    Changed(node, a);
}
// Adds a key or replaces the one at that frame. From then on Number reads the keys, until a setter
// such as SetDouble clears them.
void SetKey(const MObject &node, const std::string &name, double frame, double value) {
    auto a = Ensure(node, name, Kind::Numeric);
    a->keys[frame] = value;
    Changed(node, a);
}
// Drops earlier keys and leaves one at frame 0, which Matrix returns at any frame since it holds
// on both sides.
void SetMatrix(const MObject &node, const MMatrix &matrix) {
    if (!node.node) return;
    node.node->matrices.clear();
    node.node->matrices[0.0] = matrix;
    FireAttributeChanged(node.node.get(), nullptr);
}
// Keeps existing keys, including the one SetMatrix leaves: SetMatrix followed by a key at 10
// blends between frames 0 and 10.
void SetMatrixKey(const MObject &node, double frame, const MMatrix &matrix) {
    if (!node.node) return;
    node.node->matrices[frame] = matrix;
    FireAttributeChanged(node.node.get(), nullptr);
}
void SetVisible(const MObject &node, bool visible) { SetBool(node, "visibility", visible); }
void MarkDirty(const MObject &node) { FireAttributeChanged(node.node.get(), nullptr); }
// Replaces the whole membership and fires no callback.
void SetMembers(const MObject &set, const std::vector<MObject> &members) {
    if (set.node) set.node->members = members;
}

// Fires nothing and adds nothing to TimeChanges; keyed values simply evaluate at the new frame on
// the next read.
void SetCurrentFrame(double frame) { S().frame = frame; }
double CurrentFrame() { return S().frame; }
const std::vector<double> &TimeChanges() { return S().timeChanges; }

// Keyed by the complete command text; a second answer for the same text replaces the first.
void AnswerMel(const std::string &command, const Answer &answer) { S().mel[command] = answer; }
void AnswerPython(const std::string &command, const Answer &answer) { S().python[command] = answer; }
// The log getters return references to live state, so their contents change with later calls and
// are emptied by Reset.
const std::vector<std::string> &MelLog() { return S().melLog; }
const std::vector<std::string> &PythonLog() { return S().pythonLog; }
const std::vector<std::string> &InfoLines() { return S().infos; }
const std::vector<std::string> &WarningLines() { return S().warnings; }
const std::vector<std::string> &ErrorLines() { return S().errors; }
void SetBatch(bool batch) { S().batch = batch; }
void SetColorManagement(bool enabled) { S().colorManagement = enabled; }
void SetActiveCamera(const MDagPath &camera) { S().activeCamera = camera; }
void SetActiveSelection(const std::vector<MObject> &nodes) { S().selection = nodes; }

int RunIdleTasks() {
    // The tasks queued now, higher priorities first and in queueing order
    // within one; those they queue wait for the next idle moment.
    std::deque<State::IdleTask> due;
    {
        std::lock_guard lock{S().idleMutex};
        // Swapping under the lock and running after it is released lets a task queue another
        // without deadlocking on the mutex.
        due.swap(S().idle);
    }
    std::stable_sort(due.begin(), due.end(), [](const State::IdleTask &a, const State::IdleTask &b) {
        return a.priority > b.priority;
    });
    for (const State::IdleTask &task : due) task.function(task.data);
    return static_cast<int>(due.size());
}

size_t IdleTasksQueued() {
    std::lock_guard lock{S().idleMutex};
    return S().idle.size();
}

// Returns a copy, since a reference would be read after the lock is gone.
std::vector<std::string> OffMainThreadCalls() {
    std::lock_guard lock{S().offMainMutex};
    return S().offMain;
}

size_t LiveCallbacks() { return S().callbacks.size(); }

// Runs the callbacks for this one message from a copy, so they may register or remove others
// meanwhile.
void FireSceneMessage(int message) {
    std::vector<Callback> due;
    for (const auto &[id, cb] : S().callbacks)
        if (cb.what == Callback::SceneMessage && cb.message == message) due.push_back(cb);
    for (const Callback &cb : due) reinterpret_cast<MSceneMessage::MBasicFunction>(cb.function)(cb.clientData);
}

void SetRenderEditor(bool exists) { S().renderEditor = exists; }
const RenderViewRecord &RenderView() { return S().renderView; }

std::vector<std::string> RegisteredCommands() {
    std::vector<std::string> names;
    for (const auto &[name, entry] : S().commands) names.push_back(name);
    return names;
}

// Runs a registered command on a new instance each time. Unknown names and bad arguments are added
// to the error lines and return failure without creating the command.
MStatus RunCommand(const std::string &name, const MArgList &args) {
    auto it = S().commands.find(name);
    if (it == S().commands.end()) {
        S().errors.push_back("unknown command: " + name);
        return MStatus::kFailure;
    }
    // Cleared after the lookup: an unknown command leaves the previous result in place, while
    // rejected arguments leave an empty one.
    S().result = Result();
    if (it->second.syntax) {
        // Maya rejects unknown flags and wrong argument types before doIt.
        MStatus parsed;
        MArgDatabase check(it->second.syntax(), args, &parsed);
        if (!parsed) {
            S().errors.push_back("invalid arguments for " + name);
            return MStatus::kFailure;
        }
    }
    // The creator returns an untyped pointer, so it must have been made from an MPxCommand pointer
    // for this cast to be valid.
    auto *command = static_cast<MPxCommand *>(it->second.creator());
    const MStatus status = command->doIt(args);
    delete command;
    return status;
}

const Result &LastResult() { return S().result; }
const std::vector<ExtensionRecord> &Extensions() { return S().extensionRecords; }

} // namespace fakemaya

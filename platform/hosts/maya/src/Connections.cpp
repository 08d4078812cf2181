// Plug connections: the fake's list of (source plug, destination plug)
// pairs, the array structure of an instance's set groups that shading
// assignments use, and the walks over both.

#include "State.h"

#include "maya/MFnComponentListData.h"
#include "maya/MFnDagNode.h"
#include "maya/MFnDependencyNode.h"
#include "maya/MFnSingleIndexedComponent.h"
#include "maya/MItDependencyGraph.h"
#include "maya/MNodeMessage.h"
#include "maya/MPlug.h"

#include <algorithm>
#include <deque>
#include <set>

using namespace fakemaya;

namespace {

// The plug named `path` on `node`: its attribute record when it has one.
MPlug PlugOf(Node *node, const std::string &path) {
    // Yields a plug for any path: one with an attribute record when the node has it, otherwise an
    // element plug that carries just the path text. Path() turns both forms back into a string, so
    // either can be matched against the connection list.
    MObject object = ObjectOf(Shared(node));
    if (auto a = node->Find(path)) {
        MObject attribute;
        attribute.attribute = a;
        return MPlug(object, attribute);
    }
    return MPlug::Element(object, path);
}

// "instObjGroups[0].objectGroups[3]" -> 3; -1 for any other path.
int GroupIndex(const std::string &path) {
    // Only groups of instance 0 are recognised, and the bracket must close the path.
    // "instObjGroups[0].objectGroups[3].objectGrpCompList" therefore gives -1, which is why
    // asMObject cuts its suffix off first.
    const std::string prefix = "instObjGroups[0].objectGroups[";
    if (path.rfind(prefix, 0) != 0 || path.back() != ']') return -1;
    return std::atoi(path.c_str() + prefix.size());
}

} // namespace

// Leaves attribute_ empty; the other methods test that to tell a path-only plug from one backed by
// an attribute record.
MPlug MPlug::Element(const MObject &node, const std::string &path) {
    MPlug plug;
    plug.node_ = node;
    plug.element_ = path;
    return plug;
}

// This string is the key that connections are stored and compared by, so Connect and connectedTo
// both have to build it here. For an attribute it is the long name with indices and without the
// node name; a plug with neither form gives an empty string.
std::string MPlug::Path() const {
    if (!element_.empty()) return element_;
    return attribute_.attribute ? partialName(false, true, true, false, false, true).str() : std::string();
}

// A null plug is a failure, while an unconnected one succeeds and returns false. Paths must match
// exactly, so a link on an element is not reported for the array that holds it.
bool MPlug::connectedTo(MPlugArray &plugs, bool asDst, bool asSrc, MStatus *status) const {
    Check("MPlug::connectedTo");
    plugs.clear();
    if (status) *status = isNull() ? MStatus::kFailure : MStatus::kSuccess;
    if (isNull()) return false;
    const std::string path = Path();
    Node *self = node_.node.get();
    for (const Connection &c : S().connections) {
        // asDst looks for what feeds this plug and asSrc for what it feeds. The tests are
        // independent: with both set, a plug linked to itself is listed once for each end.
        if (asDst && c.destination == self && c.destinationPlug == path) plugs.append(PlugOf(c.source, c.sourcePlug));
        if (asSrc && c.source == self && c.sourcePlug == path) plugs.append(PlugOf(c.destination, c.destinationPlug));
    }
    return plugs.length() > 0;
}

bool MPlug::isConnected(MStatus *status) const {
    MPlugArray plugs;
    return connectedTo(plugs, true, true, status);
}

// An attribute that is not an array fails with 0. Among path-only plugs just two array names are
// known; any other name counts 0 elements with success, and elementByPhysicalIndex relies on that
// to refuse it.
unsigned MPlug::numElements(MStatus *status) const {
    Check("MPlug::numElements");
    if (attribute_.attribute) {
        if (status) *status = isArray() ? MStatus::kSuccess : MStatus::kFailure;
        return isArray() ? static_cast<unsigned>(attribute_.attribute->elements.size()) : 0u;
    }
    if (status) *status = MStatus::kSuccess;
    // There is one group element per DAG path, so a shape reached by two paths reports 2.
    if (element_ == "instObjGroups") return node_.node ? static_cast<unsigned>(PathsOf(node_.node).size()) : 0u;
    if (element_ == "instObjGroups[0].objectGroups")
        return static_cast<unsigned>(node_.node->faceGroups.size());
    return 0;
}

MPlug MPlug::elementByPhysicalIndex(unsigned index, MStatus *status) const {
    Check("MPlug::elementByPhysicalIndex");
    if (attribute_.attribute) {
        // An array attribute's elements, in logical-index order.
        if (!isArray() || index >= attribute_.attribute->elements.size()) {
            if (status) *status = MStatus::kFailure;
            return MPlug();
        }
        if (status) *status = MStatus::kSuccess;
        MObject e;
        // A physical index counts the elements present and skips gaps: with logical indices 2 and
        // 7 stored, index 1 steps once and yields the element at 7.
        e.attribute = std::next(attribute_.attribute->elements.begin(), index)->second;
        return MPlug(node_, e);
    }
    // A path that ends in a bracket already names one element, so it has none of its own to hand
    // out.
    if (element_.empty() || element_.back() == ']' || index >= numElements()) {
        if (status) *status = MStatus::kFailure;
        return MPlug();
    }
    if (status) *status = MStatus::kSuccess;
    // "instObjGroups" with index 0 becomes "instObjGroups[0]", the same spelling
    // AssignShadingGroup connects, so connectedTo on the result finds that link.
    return Element(node_, element_ + "[" + std::to_string(index) + "]");
}

MObject MPlug::asMObject(MStatus *status) const {
    Check("MPlug::asMObject");
    const std::string suffix = ".objectGrpCompList";
    // Only a group's component list has a value here.
    // "instObjGroups[0].objectGroups[1].objectGrpCompList" loses its suffix, GroupIndex reads 1
    // from the rest, and faceGroups[1] is the answer.
    if (element_.size() > suffix.size() && element_.compare(element_.size() - suffix.size(), suffix.size(), suffix) == 0) {
        const int group = GroupIndex(element_.substr(0, element_.size() - suffix.size()));
        if (group >= 0 && group < static_cast<int>(node_.node->faceGroups.size())) {
            MObject list;
            list.data = std::make_shared<Data>();
            // The face indices are copied, so the caller holds a snapshot. The component flag is
            // left alone because MFnComponentListData refuses data that has it set.
            list.data->elements = node_.node->faceGroups[group];
            if (status) *status = MStatus::kSuccess;
            return list;
        }
    }
    if (status) *status = MStatus::kFailure;
    return MObject();
}

MStatus MFnDependencyNode::getConnections(MPlugArray &plugs) const {
    Check("MFnDependencyNode::getConnections");
    plugs.clear();
    if (!node.node) return MStatus::kFailure;
    // A plug that feeds several destinations appears in several connections; this keeps it to one
    // entry, at the place of its first appearance.
    std::vector<std::string> seen;
    for (const Connection &c : S().connections) {
        // Both ends are tested, so a link between two plugs of the same node lists both of them.
        for (const auto &[n, path] : {std::pair{c.source, c.sourcePlug}, std::pair{c.destination, c.destinationPlug}}) {
            if (n != node.node.get() || std::find(seen.begin(), seen.end(), path) != seen.end()) continue;
            seen.push_back(path);
            plugs.append(PlugOf(n, path));
        }
    }
    return MStatus::kSuccess;
}

MFnComponentListData::MFnComponentListData(const MObject &d, MStatus *status) : data(d) {
    if (status) *status = d.data && !d.data->component ? MStatus::kSuccess : MStatus::kFailure;
}
// The list holds one component with all the faces in it, so faces 4, 5 and 9 give a length of 1,
// not 3. An empty list gives 0.
unsigned MFnComponentListData::length(MStatus *) const {
    return data.data && !data.data->elements.empty() ? 1u : 0u;
}
MObject MFnComponentListData::operator[](unsigned index) const {
    MObject c;
    if (index != 0 || length() == 0) return c;
    // The component is a copy, since setting the flag on the shared data would stop the list
    // itself from being accepted as a list.
    c.data = std::make_shared<Data>(*data.data);
    c.data->component = true;
    return c;
}

MFnSingleIndexedComponent::MFnSingleIndexedComponent(const MObject &c, MStatus *status) : component(c) {
    if (status) *status = c.data && c.data->component ? MStatus::kSuccess : MStatus::kFailure;
}
MStatus MFnSingleIndexedComponent::getElements(MIntArray &elements) const {
    // Cleared before the check, so a failed call leaves no elements from an earlier one.
    elements.clear();
    if (!component.data || !component.data->component) return MStatus::kFailure;
    elements.values = component.data->elements;
    return MStatus::kSuccess;
}

// The whole walk happens in the constructor and its result is stored in nodes. Connections made or
// broken afterwards do not change what the iterator visits.
MItDependencyGraph::MItDependencyGraph(MObject &root, MFn::Type filter, Direction direction, Traversal, Level,
                                       MStatus *status) {
    Check("MItDependencyGraph::MItDependencyGraph");
    if (status) *status = root.node ? MStatus::kSuccess : MStatus::kFailure;
    if (!root.node) return;
    // Breadth first whatever is asked: the fake's graphs are small.
    std::deque<Node *> queue{root.node.get()};
    // The root counts as visited from the start. Cycles therefore end, and a node reached along
    // two routes is listed once.
    std::set<Node *> visited{root.node.get()};
    while (!queue.empty()) {
        Node *n = queue.front();
        queue.pop_front();
        MObject o = ObjectOf(Shared(n));
        // The filter decides what is listed, not where the walk goes: a node of another type is
        // still followed to its neighbours. The root is listed too when it passes.
        if (filter == MFn::kInvalid || o.hasFn(filter)) nodes.push_back(o);
        for (const Connection &c : S().connections) {
            // Upstream goes from destination to source; any other direction value goes downstream.
            Node *next = direction == kUpstream ? (c.destination == n ? c.source : nullptr)
                                                : (c.source == n ? c.destination : nullptr);
            if (next && visited.insert(next).second) queue.push_back(next);
        }
    }
}
MObject MItDependencyGraph::currentItem(MStatus *status) const {
    if (status) *status = isDone() ? MStatus::kFailure : MStatus::kSuccess;
    return isDone() ? MObject() : nodes[index];
}

// A node without any path is a failure here, whereas instanceCount reports it as 0 with success.
MStatus MFnDagNode::getAllPaths(MDagPathArray &paths) const {
    Check("MFnDagNode::getAllPaths");
    paths.values = PathsOf(node.node);
    return paths.length() ? MStatus::kSuccess : MStatus::kFailure;
}
unsigned MFnDagNode::instanceCount(bool, MStatus *status) const {
    Check("MFnDagNode::instanceCount");
    if (status) *status = MStatus::kSuccess;
    return static_cast<unsigned>(PathsOf(node.node).size());
}
MObject MFnDagNode::parent(unsigned index, MStatus *status) const {
    Check("MFnDagNode::parent");
    if (!node.node || index >= node.node->parents.size()) {
        if (status) *status = MStatus::kFailure;
        return MObject();
    }
    if (status) *status = MStatus::kSuccess;
    return ObjectOf(Shared(node.node->parents[index]));
}
MStatus MFnDagNode::getConnectedSetsAndMembers(unsigned instanceNumber, MObjectArray &sets, MObjectArray &comps,
                                               bool) const {
    // sets and comps run in parallel. comps[i] is a null object when the whole instance belongs to
    // sets[i], and a face component when only a group of its faces does.
    Check("MFnDagNode::getConnectedSetsAndMembers");
    sets.clear();
    comps.clear();
    if (!node.node) return MStatus::kFailure;
    const std::string instance = "instObjGroups[" + std::to_string(instanceNumber) + "]";
    for (const Connection &c : S().connections) {
        if (c.source != node.node.get()) continue;
        const bool whole = c.sourcePlug == instance;
        // For instance 0, "instObjGroups[0]" is a whole assignment and
        // "instObjGroups[0].objectGroups[2]" a group. The closing bracket in the prefix keeps
        // instance 1 from matching instance 10.
        const bool group = c.sourcePlug.rfind(instance + ".objectGroups[", 0) == 0;
        if (!whole && !group) continue;
        MObject engine = ObjectOf(Shared(c.destination));
        if (std::find(sets.values.begin(), sets.values.end(), engine) != sets.values.end()) continue;
        sets.append(engine);
        MObject comp;
        if (group) {
            const int g = GroupIndex(c.sourcePlug);
            comp.data = std::make_shared<Data>();
            comp.data->component = true;
            if (g >= 0 && g < static_cast<int>(node.node->faceGroups.size())) comp.data->elements = node.node->faceGroups[g];
        }
        comps.append(comp);
    }
    return MStatus::kSuccess;
}

namespace fakemaya {

// The result tells whether both ends have attribute records, not whether the link was made. A
// path-only end such as "instObjGroups[0]" gives false although the connection is stored; only a
// null node prevents it.
bool Connect(const MObject &source, const std::string &sourceName, const MObject &destination,
             const std::string &destinationName) {
    if (!source.node || !destination.node) return false;
    // A connection is kept by the long path of each end, so that a short
    // name, a long one and the plug Maya hands back all match it.
    MPlug from = PlugOf(source.node.get(), sourceName), to = PlugOf(destination.node.get(), destinationName);
    const bool known = !from.attribute().isNull() && !to.attribute().isNull();
    const std::string sourcePlug = from.Path(), destinationPlug = to.Path();
    auto &links = S().connections;
    // A destination has at most one source, so an existing link into it goes before the new one is
    // added. A source may feed any number of destinations.
    links.erase(std::remove_if(links.begin(), links.end(),
                               [&](const Connection &c) {
                                   return c.destination == destination.node.get() && c.destinationPlug == destinationPlug;
                               }),
                links.end());
    links.push_back({source.node.get(), sourcePlug, destination.node.get(), destinationPlug});
    // Both ends hear of it, as Maya's attribute-changed callbacks do.
    std::vector<Callback> due;
    // Callbacks are copied out before any is run, because one of them may register or remove
    // callbacks and so disturb a loop over the map.
    for (const auto &[id, cb] : S().callbacks)
        if (cb.what == Callback::AttributeChanged && (cb.node == source.node.get() || cb.node == destination.node.get()))
            due.push_back(cb);
    for (const Callback &cb : due) {
        // Each callback gets the plug on its own node first and the far end second. When both ends
        // are on one node, the source side counts as its own and the callback runs once.
        const bool atSource = cb.node == source.node.get();
        MPlug own = atSource ? from : to, other = atSource ? to : from;
        // The cast restores the signature that addAttributeChangedCallback erased when it stored
        // the function as a plain pointer.
        reinterpret_cast<MNodeMessage::MAttr2PlugFunction>(cb.function)(MNodeMessage::kConnectionMade, own, other,
                                                                      cb.clientData);
    }
    return known;
}

// An empty face list assigns the whole mesh; otherwise the faces become a new group and that group
// is connected.
void AssignShadingGroup(const MObject &mesh, const MObject &engine, const std::vector<int> &faces) {
    if (!mesh.node || !engine.node) return;
    // The count of member links already going into the engine is the next index: with two present,
    // the new one goes to dagSetMembers[2].
    unsigned members = 0;
    for (const Connection &c : S().connections)
        if (c.destination == engine.node.get() && c.destinationPlug.rfind("dagSetMembers[", 0) == 0) ++members;
    const std::string member = "dagSetMembers[" + std::to_string(members) + "]";
    if (faces.empty()) {
        Connect(mesh, "instObjGroups[0]", engine, member);
        return;
    }
    // The group has to be stored before connecting: its index is taken from the new size, and
    // callbacks run inside Connect can already ask for its faces.
    mesh.node->faceGroups.push_back(faces);
    Connect(mesh, "instObjGroups[0].objectGroups[" + std::to_string(mesh.node->faceGroups.size() - 1) + "]", engine,
            member);
}

} // namespace fakemaya

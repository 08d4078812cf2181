#pragma once
// The fake Maya's scene and records. One instance per process, in the
// layer's shared library so that plug-in and tests see the same state.

#include "FakeCurves.h"
#include "FakeMaya.h"
#include "maya/MCallbackIdArray.h"
#include "maya/MDGMessage.h"
#include "maya/MFnNumericData.h"
#include "maya/MFnPlugin.h"
#include "maya/MGlobal.h"
#include "maya/MMatrix.h"
#include "maya/MNodeMessage.h"
#include "maya/MPxData.h"
#include "maya/MSceneMessage.h"

#include <array>
#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace fakemaya {

enum class Kind { Numeric, Enum, String, StringArray, Matrix, Compound };

struct Attribute {
    std::string longName, shortName;
    Kind kind = Kind::Numeric;
    MFnNumericData::Type numericType = MFnNumericData::kDouble;
    double value = 0.0;
    std::map<double, double> keys; // by frame
    std::string text;
    std::vector<std::string> strings;
    std::vector<std::shared_ptr<Attribute>> children;
    Attribute *parent = nullptr;
    std::shared_ptr<Data> data; // a typed value other than strings
    // What the definition says (recorded for extension attributes).
    std::optional<double> minimum, maximum, softMinimum, softMaximum;
    bool keyable = false;
    std::optional<bool> storable, readable, writable, channelBox; // unset: Maya's default
    std::vector<std::pair<std::string, short>> fields;
    // The attribute's own API kind where its Kind is not enough (a colour
    // or a pair of floats is a compound of kind kAttribute3Float or
    // kAttribute2Float, an angle a kUnitAttribute).
    MFn::Type api = MFn::kInvalid;
    // An array attribute holds its elements by logical index; an element
    // knows its array and index.
    bool array = false;
    std::map<unsigned, std::shared_ptr<Attribute>> elements;
    Attribute *arrayOf = nullptr;
    unsigned logicalIndex = 0;

    std::shared_ptr<Attribute> Clone() const;
    double Number() const; // at the current time
};

struct Node {
    std::string name, typeName;
    MFn::Type apiType = MFn::kDependencyNode;
    std::vector<MFn::Type> fnTypes;
    bool dag = false;
    std::vector<std::shared_ptr<Attribute>> attributes;
    std::vector<Node *> parents;                  // empty: under the world (DAG nodes)
    std::vector<std::shared_ptr<Node>> children;
    std::map<double, MMatrix> matrices;           // by frame; empty: identity
    std::vector<MObject> members;                 // of a set
    std::optional<MeshData> mesh;                 // of a mesh shape
    std::map<double, std::vector<MPoint>> pointKeys; // deformed points by frame
    std::vector<std::vector<int>> faceGroups;     // per-face assignments of instance 0
    std::map<double, std::vector<PaintEffectsLine>> paintEffectsLines; // main lines by frame
    unsigned hash = 0;
    bool alive = true;

    // By long or short name, top-level attributes first, then their
    // children; "name[3]" names an element of an array attribute.
    std::shared_ptr<Attribute> Find(const std::string &name) const;
    // Every attribute and, after each compound, its children, depth first:
    // the order attribute(i) enumerates.
    std::vector<std::shared_ptr<Attribute>> Flat() const;
    MMatrix Matrix() const; // at the current time
};

struct Data {
    std::vector<std::string> strings;
    std::optional<MMatrix> matrix; // matrix data
    // A component list (component = false) or one face component.
    bool component = false;
    std::vector<int> elements;
    // Named particle arrays.
    std::map<std::string, std::vector<std::array<double, 3>>> vectors;
    std::map<std::string, std::vector<double>> doubles;
    std::shared_ptr<MPxData> pluginData; // of a plug-in data type
};

struct Connection {
    Node *source = nullptr;
    std::string sourcePlug;
    Node *destination = nullptr;
    std::string destinationPlug;
};

struct Callback {
    enum What { Dirty, DirtyBasic, AttributeChanged, NodeAdded, NodeRemoved, SceneMessage } what;
    Node *node = nullptr;
    std::string type;
    int message = 0;
    void *function = nullptr;
    void *clientData = nullptr;
};

struct CommandEntry {
    MCreatorFunction creator = nullptr;
    MCreateSyntaxFunction syntax = nullptr;
};

struct State {
    std::thread::id mainThread = std::this_thread::get_id();
    std::vector<std::shared_ptr<Node>> nodes; // creation order, owning
    std::vector<std::shared_ptr<Node>> world; // top-level DAG nodes
    unsigned nextHash = 0x1000;
    double frame = 0.0;
    std::vector<double> timeChanges;
    std::map<std::string, Answer> mel, python;
    std::vector<std::string> melLog, pythonLog, infos, warnings, errors;
    bool batch = false;
    bool colorManagement = true;
    MDagPath activeCamera;
    std::vector<MObject> selection;

    std::mutex idleMutex;
    struct IdleTask {
        MGlobalTaskFunction function;
        void *data;
        MGlobal::MIdleTaskPriority priority;
    };
    std::deque<IdleTask> idle;
    std::mutex offMainMutex;
    std::vector<std::string> offMain;

    MCallbackId nextCallback = 1;
    std::map<MCallbackId, Callback> callbacks;
    std::vector<Connection> connections; // in the order made

    bool renderEditor = true;
    RenderViewRecord renderView;

    std::map<std::string, CommandEntry> commands;
    Result result;

    bool viewportRenderer = true;
    FragmentRecord fragments;
    std::vector<std::tuple<std::string, std::string, void *>> drawOverrides; // classification, registrant, creator
    std::map<std::string, void *> swatches;

    std::vector<NodeTypeRecord> nodeTypes;
    NodeTypeRecord *initializing = nullptr;

    std::map<std::string, std::vector<std::shared_ptr<Attribute>>> extensions; // by node class
    std::vector<ExtensionRecord> extensionRecords;
};

State &S();
// Records a call made off the main thread.
void Check(const char *call);
MObject ObjectOf(const std::shared_ptr<Node> &node);
std::shared_ptr<Node> Shared(Node *node);
// Every path of a node (one per parent chain), in parent order.
std::vector<MDagPath> PathsOf(const std::shared_ptr<Node> &node);
void FireAttributeChanged(Node *node, const std::shared_ptr<Attribute> &attribute);
std::shared_ptr<Node> FindNode(const std::string &name);

} // namespace fakemaya

#pragma once
// The controls of the fake Maya that tests drive: build a scene of typed
// nodes, set values (optionally keyed by time), answer MEL and Python, run
// the idle queue, and read back what the plug-in registered, ran and showed.
// Deterministic; the thread that calls Reset is Maya's main thread, and any
// other thread's call into the layer (the idle queue excepted) is recorded
// as a fault.

#include "maya/MDagPath.h"
#include "maya/MFloatVector.h"
#include "maya/MPoint.h"
#include "maya/MVector.h"
#include "maya/MFnNumericData.h"
#include "maya/MHostApi.h"
#include "maya/MMatrix.h"
#include "maya/MObject.h"
#include "maya/MPxSurfaceShadingNodeOverride.h"
#include "maya/MStatus.h"
#include "maya/MSwatchRenderBase.h"
#include "maya/MPxCommand.h"
#include "maya/MArgList.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace fakemaya {

// Empties the scene, the tables, the records and the idle queue; the calling
// thread becomes the main thread.
MAYA_HOST_API void Reset();

// A node of a type: "transform", "camera", "mesh", "objectSet",
// "shadingEngine", "OrvaneSceneProxy", "aiStandIn", "orvGaussianSplatting" and
// "xgmDescription" have their Maya function sets; any other type is a plain
// dependency node. A DAG node goes under `parent` (the world when null).
// Camera shapes get Maya's lens defaults. Extension attributes of the type
// are added; node-added callbacks fire.
MAYA_HOST_API MObject CreateNode(const std::string &type, const std::string &name,
                                 const MObject &parent = MObject());
// One more parent: the node is instanced under it.
MAYA_HOST_API void AddParent(const MObject &node, const MObject &parent);
// Node-removed callbacks fire, then the node leaves the scene.
MAYA_HOST_API void RemoveNode(const MObject &node);
// The node's first path.
MAYA_HOST_API MDagPath PathOf(const MObject &node);

// Attribute values; a missing attribute is created with the value's kind.
// A name "list[2].child" makes the child in element 2 of the compound array
// "list" (a ramp's "colorEntryList[2].color"). Each edit fires the node's
// attribute-changed and dirty callbacks.
MAYA_HOST_API void SetBool(const MObject &node, const std::string &attribute, bool value);
MAYA_HOST_API void SetInt(const MObject &node, const std::string &attribute, int value);
MAYA_HOST_API void SetFloat(const MObject &node, const std::string &attribute, float value);
MAYA_HOST_API void SetDouble(const MObject &node, const std::string &attribute, double value);
MAYA_HOST_API void SetEnum(const MObject &node, const std::string &attribute, int value);
MAYA_HOST_API void SetString(const MObject &node, const std::string &attribute, const std::string &value);
// A colour (Maya's float3 compound: children name + "R", "G", "B") and a
// pair of floats (children name + "0", "1").
MAYA_HOST_API void SetColor(const MObject &node, const std::string &attribute, float r, float g, float b);
// An angle (a unit attribute), in radians.
MAYA_HOST_API void SetAngle(const MObject &node, const std::string &attribute, double radians);
MAYA_HOST_API void SetFloat2(const MObject &node, const std::string &attribute, float x, float y);
// One element of a string array attribute (such as a UV chooser's "uvSets").
MAYA_HOST_API void SetStringElement(const MObject &node, const std::string &attribute, unsigned logicalIndex,
                                    const std::string &value);
// A matrix attribute (typed, matrix data), such as a projection's
// "placementMatrix".
MAYA_HOST_API void SetMatrixAttribute(const MObject &node, const std::string &attribute, const MMatrix &matrix);
MAYA_HOST_API void SetStringArray(const MObject &node, const std::string &attribute,
                                  const std::vector<std::string> &values);
// A numeric value at a time (frames); between keys the value is linear.
MAYA_HOST_API void SetKey(const MObject &node, const std::string &attribute, double frame, double value);
// The local matrix of a transform, constant or keyed at a frame.
MAYA_HOST_API void SetMatrix(const MObject &node, const MMatrix &matrix);
MAYA_HOST_API void SetMatrixKey(const MObject &node, double frame, const MMatrix &matrix);
MAYA_HOST_API void SetVisible(const MObject &node, bool visible);
// Fires the node's dirty callbacks without changing anything.
MAYA_HOST_API void MarkDirty(const MObject &node);
MAYA_HOST_API void SetMembers(const MObject &set, const std::vector<MObject> &members);
// An element of an array of plain (message) elements, such as a light's
// "aiFilters", made with its array when missing: connections may then name
// "aiFilters[1]".
MAYA_HOST_API void AddArrayElement(const MObject &node, const std::string &attribute, unsigned logicalIndex);

// The input points of an instancer ("inp"): an empty list leaves that array
// out. "instanceCount" is set apart.
struct InstancerPoints {
    std::vector<MVector> position, rotation, scale; // rotation in degrees
    std::vector<double> objectIndex;
};
MAYA_HOST_API void SetInstancerPoints(const MObject &instancer, const InstancerPoints &points);

// A connection from one plug to another ("outColor" to "surfaceShader"). A
// name may be short or long, a child ("outColorR") or an element
// ("uvSets[1]"); an attribute the node lacks is taken as named. A
// destination has one source, so a new connection replaces the old one.
// Fires connection callbacks. True when both ends are attributes their
// nodes have (a test's guard against a misspelt name).
MAYA_HOST_API bool Connect(const MObject &source, const std::string &sourcePlug, const MObject &destination,
                           const std::string &destinationPlug);

// The geometry of a mesh shape. Without normals every face-vertex gets its
// face's normal (Newell's); without normal ids, normal i serves vertex i.
struct UVSet {
    std::string name;
    std::vector<float> u, v;
    std::vector<int> counts, ids; // per face, then per face-vertex
};
struct MeshData {
    std::vector<MPoint> points;
    std::vector<int> counts, vertices; // per face, then per face-vertex
    std::vector<MFloatVector> normals;
    std::vector<int> normalIds;
    std::vector<UVSet> uvSets;
};
MAYA_HOST_API void SetMeshData(const MObject &mesh, const MeshData &data);
// The points of a deformed mesh at a frame (between keys: linear), in place
// of the data's own.
MAYA_HOST_API void SetMeshPointsKey(const MObject &mesh, double frame, const std::vector<MPoint> &points);
// Assigns instance 0 of the mesh to the shading engine: the whole object
// when `faces` is empty, else those faces as a new face group.
MAYA_HOST_API void AssignShadingGroup(const MObject &mesh, const MObject &engine, const std::vector<int> &faces = {});

// Time in frames of the user-interface unit (film, 24 per second).
MAYA_HOST_API void SetCurrentFrame(double frame);
MAYA_HOST_API double CurrentFrame();
// Every frame set by the plug-in, in order.
MAYA_HOST_API const std::vector<double> &TimeChanges();

// MEL and Python answers by exact command text. An unanswered command fails.
using Answer = std::variant<std::monostate, int, std::string, std::vector<std::string>>;
MAYA_HOST_API void AnswerMel(const std::string &command, const Answer &answer);
MAYA_HOST_API void AnswerPython(const std::string &command, const Answer &answer);
MAYA_HOST_API const std::vector<std::string> &MelLog();
MAYA_HOST_API const std::vector<std::string> &PythonLog();
MAYA_HOST_API const std::vector<std::string> &InfoLines();
MAYA_HOST_API const std::vector<std::string> &WarningLines();
MAYA_HOST_API const std::vector<std::string> &ErrorLines(); // MStatus::perror and displayError
MAYA_HOST_API void SetBatch(bool batch);
MAYA_HOST_API void SetColorManagement(bool enabled);
MAYA_HOST_API void SetActiveCamera(const MDagPath &camera);
MAYA_HOST_API void SetActiveSelection(const std::vector<MObject> &nodes);

// One idle moment: runs the tasks queued now (those they queue wait for the
// next call); returns how many ran.
MAYA_HOST_API int RunIdleTasks();
MAYA_HOST_API size_t IdleTasksQueued();
// Calls made off the main thread, by name.
MAYA_HOST_API std::vector<std::string> OffMainThreadCalls();

// Callbacks registered and not removed.
MAYA_HOST_API size_t LiveCallbacks();
MAYA_HOST_API void FireSceneMessage(int message);

// The Render View.
struct RenderViewRecord {
    unsigned width = 0, height = 0;
    std::vector<float> pixels; // width x height x 4, row 0 at the bottom
    int starts = 0, updates = 0, refreshes = 0, ends = 0;
};
MAYA_HOST_API void SetRenderEditor(bool exists);
MAYA_HOST_API const RenderViewRecord &RenderView();

// Commands registered through MFnPlugin, run by name as Maya would.
MAYA_HOST_API std::vector<std::string> RegisteredCommands();
MAYA_HOST_API MStatus RunCommand(const std::string &name, const MArgList &args = MArgList());
// The last result a command set.
using Result = std::variant<std::monostate, unsigned, int, double, std::string>;
MAYA_HOST_API const Result &LastResult();

// Extension attributes added, in order.
struct ExtensionRecord {
    std::string nodeClass, longName, shortName;
    int kind;          // the attribute's MFn kind
    int numericType;   // MFnNumericData::Type for numeric ones
    double defaultValue;
    std::optional<double> minimum, maximum, softMinimum, softMaximum;
    bool keyable = false;
    std::vector<std::pair<std::string, short>> fields; // enum fields
};
MAYA_HOST_API const std::vector<ExtensionRecord> &Extensions();

// One attribute of a registered node type, as its initialise function made
// it; flags left unset keep Maya's default.
struct AttributeRecord {
    std::string longName, shortName;
    int kind;        // the attribute's MFn kind
    int numericType; // MFnNumericData::Type for numeric ones
    std::vector<double> defaults; // one value, or one per child
    std::optional<double> minimum, maximum, softMinimum, softMaximum;
    bool keyable = false;
    std::optional<bool> storable, readable, writable, channelBox;
    std::vector<std::pair<std::string, short>> fields; // enum fields
    std::vector<std::string> children;                 // long names
    std::string text;                                  // a string default
};
struct NodeTypeRecord {
    std::string name;
    unsigned id = 0;
    std::string classification;
    bool hasCreator = false;
    bool foreign = false; // another plug-in's: this one cannot deregister it
    MStatus initialized;
    std::vector<AttributeRecord> attributes; // in the order added
};
// Node types registered and not deregistered, in registration order.
MAYA_HOST_API std::vector<NodeTypeRecord> RegisteredNodeTypes();
// The viewport: whether Maya has a renderer (none in batch mode), the
// fragment manager's search paths, known fragments and the files it read.
struct FragmentRecord {
    std::vector<std::string> paths;
    std::vector<std::string> fragments;
    std::vector<std::string> filesRead;
};
MAYA_HOST_API void SetViewportRenderer(bool exists);
MAYA_HOST_API const FragmentRecord &Fragments();
MAYA_HOST_API void AddFragment(const std::string &name);
// Draw overrides registered as (classification, registrant id).
MAYA_HOST_API std::vector<std::pair<std::string, std::string>> DrawOverrides();
// Maya asking for the override of a node of a classification: the
// registered creator's result (the caller owns it), or null.
MAYA_HOST_API MHWRender::MPxSurfaceShadingNodeOverride *CreateDrawOverride(const std::string &classification, const MObject &node);
// Swatch renderers registered, by name; the creator's result for a name.
MAYA_HOST_API std::vector<std::string> SwatchRenderers();
MAYA_HOST_API MSwatchRenderBase *CreateSwatch(const std::string &name, int resolution);

// Another plug-in's node type, holding a name and an id.
MAYA_HOST_API void RegisterForeignNodeType(const std::string &name, unsigned id);

} // namespace fakemaya

#pragma once
// Turns a Maya shading network into nodes of a core shader graph. The walk
// starts at one Maya node and goes upstream along plug connections; which
// Maya types become which core nodes, and which attributes set which core
// parameters, is up to the foreign-shader mapping tables alone. What the
// tables cannot say (enumeration remaps, texture paths, UV sets, placement,
// auxiliary nodes) is applied per Maya type when a node's parser finishes.
//
// A core node bears its Maya node's name, and a name already in the graph
// means "already translated": that is what ends cycles and shares a node
// feeding several inputs. Runs on Maya's main thread and writes nothing to
// the log.

#include "Scene/ShaderGraph/ShaderGraph.h"
#include "Scene/ShaderGraph/ShaderNode.h"

#include "maya/MFnDependencyNode.h"
#include "maya/MObjectHandle.h"
#include "maya/MPlug.h"
#include "maya/MStatus.h"
#include "maya/MString.h"

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace orvane::orvane_maya {

class NodeParser {
public:
    // Translates `node` and what the tables map upstream of it into `graph`.
    // The result lists the start node first, then the lists of the upstream
    // walks in attribute order (callers watch these nodes for edits); nodes
    // reached through array-element connections or an aiImage's UV inputs are
    // translated but not listed.
    static std::vector<MObjectHandle> ParseNodeForGraph(ShaderGraph *graph, const MFnDependencyNode &node,
                                                        bool acescg);
    // Follows the incoming connections of `node` (translated as core node
    // `name`), translating each source, and links those whose destination
    // attribute has a property row.
    static void ParseConnectedNodes(const std::string &name, const std::string &type, ShaderGraph *graph,
                                    const MFnDependencyNode &node, bool acescg, std::vector<MObjectHandle> &visited);
    // Kept for the material pass; records nothing.
    static void RecordNodeParameters(const MFnDependencyNode &node, std::unordered_set<std::string> &parameters);

    NodeParser(ShaderGraph *graph, ShaderNode *coreNode, const MFnDependencyNode &mayaNode, bool acescg);
    static std::unique_ptr<NodeParser> CreateParser(ShaderGraph *graph, ShaderNode *coreNode,
                                                    const MFnDependencyNode &mayaNode, bool acescg);
    NodeParser(const NodeParser &) = delete;
    NodeParser &operator=(const NodeParser &) = delete;
    // Applies the finishing rules of the Maya node's type.
    ~NodeParser();

    // Reads every attribute (compound children included) into the core node.
    void ParseAttributes();
    // Reads one attribute by its kind, when (type, long partial name) has a
    // property row.
    void ParseNodeAttributes(const std::string &type, const MObject &attribute, const MPlug &plug);

private:
    void FinishAiImage(const std::string &name);
    void FinishPlacement(const std::string &name);
    void FinishProjection();
    void FinishLayerRgba();
    void FinishRamp(const std::string &name);

    // The rendering space is ACEScg; handed on to nested walks, read by no
    // rule (colours pass through unchanged).
    bool acescg;
    ShaderNode *coreNode;
    ShaderGraph *graph;
    const MFnDependencyNode &mayaNode;
};

// The UV set that drives a place2dTexture: the string of the first
// connected "uvSets" element of a UV chooser feeding its "uvCoord", else
// "map1".
MStatus getUvSetForPlace2d(const MObject &place2d, MString &uvSet);

} // namespace orvane::orvane_maya

/*
 * Builds core shader nodes for a Maya node and the network that feeds it. For each node the core
 * node is created first, its attribute values are read, its sources are translated by recursion,
 * and only then are the links made, so both ends exist. Corrections for particular types run last,
 * in the parser's destructor, and overwrite raw values the mapping wrote. The graph is the state
 * shared by the whole recursion, and node names are the keys into it.
 */
#include "shading/NodeParser.h"

#include "shadermapping/ShaderMapping.h"

#include "maya/MFileObject.h"
#include "maya/MFn.h"
#include "maya/MFnMatrixData.h"
#include "maya/MFnNumericAttribute.h"
#include "maya/MFnNumericData.h"
#include "maya/MFnTypedAttribute.h"
#include "maya/MRenderUtil.h"
#include "maya/MTransformationMatrix.h"

#include <array>
#include <tuple>

namespace orvane::orvane_maya {

namespace {

// One incoming link noted during the attribute loop and made after it:
// destination attribute, source node, source type, source plug.
using PendingConnection = std::tuple<std::string, std::string, std::string, std::string>;

// The last argument asks for long names; the others leave out the node name, indices, aliases and
// the parent path. The result is the bare attribute name the mapping tables are searched by.
std::string LongName(const MPlug &plug) { return plug.partialName(false, false, false, false, false, true).asChar(); }

// The first plug feeding `plug`, or a null plug.
MPlug SourceOf(const MPlug &plug) {
    // Accepting a null plug lets callers pass a findPlug result straight in, including one for an
    // attribute with no connection.
    if (plug.isNull()) return MPlug();
    MPlugArray sources;
    plug.connectedTo(sources, true, false);
    return sources.length() ? sources[0] : MPlug();
}

const NodeParam *Input(const GraphNode &node, const std::string &name) {
    auto it = node.Inputs().find(name);
    return it == node.Inputs().end() ? nullptr : &it->second;
}

// The core node's current int value of an input, or `fallback` when it has
// no int input of that name.
int IntValue(const GraphNode &node, const std::string &name, int fallback) {
    // The type is tested because the value is read from the int member, which means nothing for an
    // input of another type.
    const NodeParam *p = Input(node, name);
    return p && p->type == GRAPH_DATA_INT ? p->intValue : fallback;
}

// The Arnold layer blend operations as the composite node's modes; 99 is
// outside the composite's set.
int LayerMode(int operation) {
    // Operation 2 gives 1, for example, while 1 has no case and gives 99.
    switch (operation) {
    case 0: return 25;
    case 2: return 1;
    case 5: return 9;
    case 23: return 5;
    case 27: return 14;
    case 30: return 2;
    case 32: return 8;
    case 33: return 15;
    case 35: return 3;
    default: return 99;
    }
}

} // namespace

// The Maya node is held by reference and read again in the destructor, so it must outlive the
// parser.
NodeParser::NodeParser(ShaderGraph *graph, ShaderNode *coreNode, const MFnDependencyNode &mayaNode, bool acescg)
    : acescg{acescg}, coreNode{coreNode}, graph{graph}, mayaNode{mayaNode} {}

std::unique_ptr<NodeParser> NodeParser::CreateParser(ShaderGraph *graph, ShaderNode *coreNode,
                                                     const MFnDependencyNode &mayaNode, bool acescg) {
    return std::make_unique<NodeParser>(graph, coreNode, mayaNode, acescg);
}

void NodeParser::RecordNodeParameters(const MFnDependencyNode &, std::unordered_set<std::string> &) {}

std::vector<MObjectHandle> NodeParser::ParseNodeForGraph(ShaderGraph *graph, const MFnDependencyNode &node,
                                                         bool acescg) {
    // The start node is listed before any test, so an unmapped or already translated node is still
    // returned to the caller. The walk does not go beyond such a node.
    std::vector<MObjectHandle> visited{MObjectHandle(node.object())};
    const std::string type = node.typeName().asChar();
    if (!IsMappedNodeType(type)) return visited;
    const std::string name = node.name().asChar();
    if (graph->Node(name)) return visited;
    // The cast also covers a failed creation: a null result stays null and the walk stops here.
    auto *created = dynamic_cast<ShaderNode *>(CreateMappedNode(graph, type, name));
    if (!created) return visited;
    {
        // The core node is in the graph before any connection is followed,
        // so a cycle ends at its second visit.
        auto parser = CreateParser(graph, created, node, acescg);
        // Values go in before links. The parser lives to the end of this block, so its finishing
        // rules run after the node's own inputs are linked and before a caller links this node
        // downstream.
        parser->ParseAttributes();
        ParseConnectedNodes(name, type, graph, node, acescg, visited);
    }
    return visited;
}

// Connected attributes are read too, giving their currently evaluated value; ParseConnectedNodes
// adds the link afterwards.
void NodeParser::ParseAttributes() {
    const std::string type = mayaNode.typeName().asChar();
    for (unsigned i = 0; i < mayaNode.attributeCount(); ++i) {
        const MObject attribute = mayaNode.attribute(i);
        ParseNodeAttributes(type, attribute, mayaNode.findPlug(attribute, false));
    }
}

void NodeParser::ParseNodeAttributes(const std::string &type, const MObject &attribute, const MPlug &plug) {
    const std::string name = LongName(plug);
    // This gate also applies to a compound as a whole: without a row for the compound's own name
    // its children are never visited.
    if (!HasMappedProperty(type, name)) return;
    switch (attribute.apiType()) {
    case MFn::kNumericAttribute: {
        const MFnNumericAttribute numeric(attribute);
        switch (numeric.unitType()) {
        // Booleans are stored as the ints 1 and 0.
        case MFnNumericData::kBoolean: SetMappedValue(coreNode, type, name, plug.asBool() ? 1 : 0); break;
        case MFnNumericData::kShort: SetMappedValue(coreNode, type, name, static_cast<int>(plug.asShort())); break;
        case MFnNumericData::kInt: SetMappedValue(coreNode, type, name, plug.asInt()); break;
        case MFnNumericData::kFloat:
            // An image's frame number is a whole frame in the core.
            if (type == "aiImage" && name == "frame")
                SetMappedValue(coreNode, type, name, static_cast<int>(plug.asFloat()));
            else
                SetMappedValue(coreNode, type, name, plug.asFloat());
            break;
        case MFnNumericData::kDouble: SetMappedValue(coreNode, type, name, static_cast<float>(plug.asDouble())); break;
        default: break;
        }
        break;
    }
    case MFn::kUnitAttribute:
        // Angles are handed over in degrees, so a quarter turn arrives as 90 and not as 1.5708.
        SetMappedValue(coreNode, type, name, static_cast<float>(plug.asMAngle().asDegrees()));
        break;
    case MFn::kEnumAttribute: SetMappedValue(coreNode, type, name, plug.asInt()); break;
    case MFn::kTypedAttribute:
        if (MFnTypedAttribute(attribute).attrType() == MFnData::kString)
            SetMappedValue(coreNode, type, name, std::string(plug.asString().asChar()));
        break;
    case MFn::kCompoundAttribute:
        // Elements are walked by physical index because Maya arrays can be sparse: with logical
        // elements 0 and 5, the loop visits 0 and 1 and misses neither.
        for (unsigned e = 0; e < plug.numElements(); ++e) {
            const MPlug element = plug.elementByPhysicalIndex(e);
            for (unsigned c = 0; c < element.numChildren(); ++c) {
                const MPlug child = element.child(c);
                const MPlug source = SourceOf(child);
                if (source.isNull()) {
                    // An unconnected child goes through this method again, so it is read by its
                    // own kind and needs a property row of its own.
                    ParseNodeAttributes(type, child.attribute(), child);
                    continue;
                }
                const MFnDependencyNode sourceNode(source.node());
                const std::string sourceType = sourceNode.typeName().asChar();
                // A child fed by an unmapped type gets neither a link nor a value, so the core
                // input keeps what it had.
                if (!IsMappedNodeType(sourceType)) continue;
                ParseNodeForGraph(graph, sourceNode, acescg);
                const std::string sourceName = sourceNode.name().asChar();
                const std::string childName = LongName(child);
                // The source is looked up again because its translation may have created nothing.
                // The recursion cannot loop back endlessly, since the current node is already in
                // the graph.
                if (graph->Node(sourceName) && HasMappedProperty(type, childName))
                    ConnectMappedNodes(graph, mayaNode.name().asChar(), type, childName, sourceName, sourceType,
                                       LongName(source));
            }
        }
        break;
    case MFn::kAttribute2Float:
        // With fewer than two children the core input is left untouched, whereas the
        // three-component case below fills missing parts with 0.
        if (plug.numChildren() >= 2)
            SetMappedValue(coreNode, type, name, compute::float2{plug.child(0).asFloat(), plug.child(1).asFloat()});
        break;
    case MFn::kAttribute3Float: {
        std::array<float, 3> rgb{0.0f, 0.0f, 0.0f};
        for (unsigned c = 0; c < 3 && c < plug.numChildren(); ++c) rgb[c] = plug.child(c).asFloat();
        SetMappedValue(coreNode, type, name, compute::float3{rgb[0], rgb[1], rgb[2]});
        break;
    }
    default: break;
    }
}

void NodeParser::ParseConnectedNodes(const std::string &name, const std::string &type, ShaderGraph *graph,
                                     const MFnDependencyNode &node, bool acescg,
                                     std::vector<MObjectHandle> &visited) {
    // Links wait until the loop has translated every source, and are then made in attribute order.
    std::vector<PendingConnection> pending;
    for (unsigned i = 0; i < node.attributeCount(); ++i) {
        const MPlug plug = node.findPlug(node.attribute(i), false);
        if (!plug.isConnected()) continue;
        const MPlug source = SourceOf(plug);
        if (source.isNull()) continue;
        const MFnDependencyNode sourceNode(source.node());
        const auto upstream = ParseNodeForGraph(graph, sourceNode, acescg);
        visited.insert(visited.end(), upstream.begin(), upstream.end());
        const std::string sourceName = sourceNode.name().asChar();
        // Unmapped sources end here: they are in the visited list but have no core node to link
        // from.
        if (!graph->Node(sourceName)) continue;
        // A component of a colour links the whole colour input.
        const MPlug parent = plug.parent();
        // A connected "colorR" under "color" is noted as "color". If several components are
        // connected, the same input is linked once for each of them.
        const std::string destination = parent.isNull() ? LongName(plug) : LongName(parent);
        if (HasMappedProperty(type, destination))
            pending.emplace_back(destination, sourceName, sourceNode.typeName().asChar(), LongName(source));
    }
    for (const auto &[destination, sourceName, sourceType, sourcePlug] : pending)
        ConnectMappedNodes(graph, name, type, destination, sourceName, sourceType, sourcePlug);
}

// Runs the per-type rules once the node is read and linked. Several of them read a raw mapped
// value and replace it in place, so they must run exactly once per node.
NodeParser::~NodeParser() {
    const std::string type = mayaNode.typeName().asChar();
    const std::string name = coreNode->Id();
    const std::string token = coreNode->TypeToken();
    if (type == "aiAmbientOcclusion") coreNode->SetValue("mode", 0, false);
    if (type == "aiCurvature") coreNode->SetValue("mode", 1, false);
    if (type == "aiImage") FinishAiImage(name);
    if (type == "file") {
        // The folder comes from the resolved exact file, the file name (with
        // any frame or tile token) from the pattern.
        std::string pattern = mayaNode.findPlug("computedFileTextureNamePattern", false).asString().asChar();
        // The computed pattern can be empty, in which case the pattern as typed into the node is
        // used.
        if (pattern.empty()) pattern = mayaNode.findPlug("fileTextureNamePattern", false).asString().asChar();
        MString exact;
        MRenderUtil::exactFileTextureName(mayaNode.object(), exact);
        MFileObject exactFile, patternFile;
        exactFile.setRawFullName(exact);
        patternFile.setRawFullName(MString(pattern.c_str()));
        coreNode->SetValue("texture", std::string(exactFile.resolvedPath().asChar()) + "/" + patternFile.resolvedName().asChar(), false);
    }
    if (type == "multiplyDivide") {
        const int operation = IntValue(*coreNode, "mode", -1);
        // The remap is 0 to 6, 1 to 3 and 2 to 4. Any other value, including -1 for a missing
        // input, is left as it is and not written back.
        const int mode = operation == 0 ? 6 : operation == 1 ? 3 : operation == 2 ? 4 : operation;
        if (mode != operation) coreNode->SetValue("mode", mode, false);
    }
    if (type == "aiAdd") coreNode->SetValue("mode", 0, false);
    // Chosen by the core node's type, not Maya's, so it covers whichever Maya types map to these
    // two textures.
    if (token == "noise2d" || token == "tex2d") FinishPlacement(name);
    if (type == "projection") FinishProjection();
    if (type == "aiLayerRgba") FinishLayerRgba();
    if (type == "ramp") FinishRamp(name);
    if (type == "samplerInfo" || type == "aiFacingRatio") coreNode->SetValue("mode", 1, false);
    if (type == "aiColorCorrect") coreNode->SetValue("mode", std::string("ai"), false);
    if (type == "reverse") coreNode->SetValue("mode", 5, false);
    if (type == "colorCorrect") coreNode->SetValue("mode", std::string("maya"), false);
    // Mode 1 becomes 2; everything else, a missing input included, becomes 3.
    if (type == "simplexNoise") coreNode->SetValue("mode", IntValue(*coreNode, "mode", 0) == 1 ? 2 : 3, false);
    if (type == "aiLambert") {
        const NodeParam *p = Input(*coreNode, "transmission_color");
        if (p && p->type == GRAPH_DATA_FLOAT3) {
            const compute::float4 v = p->vectorValue;
            // The colour is inverted per channel: (0.2, 0.5, 1.0) becomes (0.8, 0.5, 0.0).
            coreNode->SetValue("transmission_color", compute::float3{1.0f - v.x, 1.0f - v.y, 1.0f - v.z}, false);
        }
    }
}

// Joins separately connected U and V sources into one coordinate through an added "combine" node.
// With neither connected the image is left alone.
void NodeParser::FinishAiImage(const std::string &name) {
    const MPlug x = SourceOf(mayaNode.findPlug("uvcoordsX", true));
    const MPlug y = SourceOf(mayaNode.findPlug("uvcoordsY", true));
    if (x.isNull() && y.isNull()) return;
    std::string xName, yName;
    if (!x.isNull()) {
        const MFnDependencyNode source(x.node());
        ParseNodeForGraph(graph, source, false);
        xName = source.name().asChar();
    }
    if (!y.isNull()) {
        const MFnDependencyNode source(y.node());
        ParseNodeForGraph(graph, source, false);
        yName = source.name().asChar();
    }
    // The name derives from the image's own, so "wood" gets "wood_uvInput". If only one axis is
    // connected, the other input of the combine node keeps its default.
    const std::string combine = name + "_uvInput";
    graph->CreateNode("combine", combine);
    if (!x.isNull()) graph->ConnectNodes(combine, "in1", xName, "out");
    if (!y.isNull()) graph->ConnectNodes(combine, "in2", yName, "out");
    graph->ConnectNodes(name, "coord", combine, "out");
}

// Looks for a place2dTexture behind "uvCoord" and folds its settings into the texture, so the
// placement needs no core node of its own here.
void NodeParser::FinishPlacement(const std::string &name) {
    MPlugArray plugs;
    mayaNode.getConnections(plugs);
    for (unsigned i = 0; i < plugs.length(); ++i) {
        MPlugArray sources;
        plugs[i].connectedTo(sources, true, false);
        if (!sources.length() || LongName(plugs[i]) != "uvCoord") continue;
        for (unsigned s = 0; s < sources.length(); ++s) {
            const MFnDependencyNode placement(sources[s].node());
            if (placement.typeName() != "place2dTexture") continue;
            MString uvSet;
            getUvSetForPlace2d(placement.object(), uvSet);
            // "map1" needs no reader node, and the "coord" input is then left as it was. Another
            // set is read by name through an added node.
            if (uvSet != "map1") {
                const std::string reader = name + "_uv";
                if (const auto &node = graph->CreateNode("primvar_read", reader)) {
                    node->SetValue("name", std::string(uvSet.asChar()), false);
                    graph->ConnectNodes(name, "coord", reader, "out");
                }
            }
            // The placement's tiling, offsets and rotations land on the
            // texture node itself.
            for (unsigned a = 0; a < placement.attributeCount(); ++a) {
                const MObject attribute = placement.attribute(a);
                // The property rows are looked up under the placement's type, but the values land
                // in this parser's core node, because the type is passed separately from the
                // target.
                ParseNodeAttributes("place2dTexture", attribute, placement.findPlug(attribute, false));
            }
        }
    }
}

// Splits the placement matrix into translation, rotation and scale. A matrix that only moves by
// (1, 2, 3) gives that translation, rotation (0, 0, 0, 1) and scale (1, 1, 1). If the matrix
// cannot be read, all three inputs stay unchanged.
void NodeParser::FinishProjection() {
    // The placement matrix is read as its value: the core node projects by
    // its parts, not by the matrix.
    MStatus found;
    const MPlug plug = mayaNode.findPlug("placementMatrix", false, &found);
    if (!found || plug.isNull()) return;
    MObject value;
    if (!plug.getValue(value)) return;
    MStatus isMatrix;
    const MFnMatrixData data(value, &isMatrix);
    if (!isMatrix) return;
    const MTransformationMatrix placement(data.matrix());
    const MVector t = placement.getTranslation(MSpace::kWorld);
    const MQuaternion r = placement.rotation();
    double s[3] = {1.0, 1.0, 1.0};
    placement.getScale(s, MSpace::kWorld);
    using F = float;
    coreNode->SetValue("translation", compute::float3{F(t.x), F(t.y), F(t.z)}, false);
    // The quaternion is stored with its scalar part last.
    coreNode->SetValue("rotation", compute::float4{F(r.x), F(r.y), F(r.z), F(r.w)}, false);
    coreNode->SetValue("scale", compute::float3{F(s[0]), F(s[1]), F(s[2])}, false);
}

void NodeParser::FinishLayerRgba() {
    for (int i = 0; i < 8; ++i) {
        const std::string layer = std::to_string(i);
        // Maya counts layers from 1 and the core from 0: "enable3" switched off sets "layer_2" to
        // black. A missing enable attribute counts as on.
        const MPlug enable = mayaNode.findPlug(MString(("enable" + std::to_string(i + 1)).c_str()), false);
        if (!enable.isNull() && !enable.asBool()) coreNode->SetValue("layer_" + layer, compute::float3{0, 0, 0}, false);
        const std::string mode = "mode_" + layer;
        // The mode is replaced in place, with a missing one treated as 0. A second pass would
        // corrupt it: 0 becomes 25, and 25 would become 99.
        coreNode->SetValue(mode, LayerMode(IntValue(*coreNode, mode, 0)), false);
    }
}

// A ramp whose U or V comes from a samplerInfo is driven by a facing-ratio node instead.
void NodeParser::FinishRamp(const std::string &name) {
    for (const char *coordinate : {"uCoord", "vCoord"}) {
        const MPlug source = SourceOf(mayaNode.findPlug(coordinate, true));
        if (source.isNull()) continue;
        const MFnDependencyNode sampler(source.node());
        if (sampler.typeName() != "samplerInfo") continue;
        const std::string samplerName = sampler.name().asChar();
        // The node takes the sampler's name, so other ramps fed by the same sampler find and share
        // it. Its mode is set by hand because no parser finishes a node made this way.
        if (!graph->Node(samplerName))
            if (GraphNode *facing = CreateMappedNode(graph, "aiFacingRatio", samplerName))
                facing->SetValue("mode", 1, false);
        // Checked again because the creation above may have failed; the ramp then stays unlinked.
        if (graph->Node(samplerName)) graph->ConnectNodes(name, "in", samplerName, "out");
    }
}

MStatus getUvSetForPlace2d(const MObject &place2d, MString &uvSet) {
    MStatus status;
    const MFnDependencyNode placement(place2d, &status);
    // The only failing exit: `place2d` is not a dependency node, and `uvSet` is left as the caller
    // passed it.
    if (!status) return status;
    const MPlug uvCoord = placement.findPlug("uvCoord", false);
    if (!uvCoord.isNull() && uvCoord.isConnected()) {
        MPlugArray sources;
        uvCoord.connectedTo(sources, true, false);
        for (unsigned s = 0; s < sources.length(); ++s) {
            const MObject chooser = sources[s].node();
            if (!chooser.hasFn(MFn::kUvChooser)) continue;
            MStatus found;
            const MPlug uvSets = MFnDependencyNode(chooser).findPlug("uvSets", false, &found);
            // A chooser without "uvSets" ends the search, and the default below applies.
            if (!found) break;
            for (unsigned e = 0; e < uvSets.numElements(); ++e) {
                // The loop counts existing elements, whose logical indices may have gaps, so each
                // physical index is turned into its logical one before the element is fetched.
                const MPlug element = uvSets.elementByLogicalIndex(uvSets.elementByPhysicalIndex(e).logicalIndex());
                if (element.isConnected()) {
                    uvSet = element.asString();
                    return MStatus::kSuccess;
                }
            }
        }
    }
    uvSet = "map1";
    return MStatus::kSuccess;
}

} // namespace orvane::orvane_maya

/*
 * Builds an operator for each shader node class by passing its name, label, node constructor and
 * parameter list to one shared helper. The helper gives them all the same input limits, network
 * mask and flags, then sets the render mask. Each call makes a new object, which the plug-in entry
 * owns until the operator table accepts it.
 */
#include "Operators.h"

#include "ParameterTemplates.h"
#include "VOP_ORAOV.h"
#include "VOP_ORCellNoise.h"
#include "VOP_ORPerlinNoise.h"
#include "VOP_ORRayTraced.h"
#include "VOP_ORVolume.h"

namespace orvhou {
namespace {

constexpr unsigned MinInputs = 0;
// The longest row table, that of the AOV node, has 17 entries, so an allowed input index may have
// no row behind it.
constexpr unsigned MaxInputs = 2048;
constexpr const char *VopnetMask = "MaterialX";
constexpr unsigned OperatorFlags = 64;
constexpr unsigned Outputs = 1;
constexpr const char *RenderMask = "mtlx";

// Houdini owns a node once its operator's constructor returns it.
template <class Node> OP_Node *NewNode(OP_Network *parent, const char *name, OP_Operator *op) {
    // Each instantiation is a plain function, so its address can serve as the operator's
    // constructor callback.
    return new Node(parent, name, op);
}

// Of the operator's VOP information only the render mask is set: the
// record's other members are left at Houdini's defaults.
VOP_Operator *MakeOperator(const char *name, const char *label, OP_Constructor construct, PRM_Template *templates) {
    auto *op = new VOP_Operator(name, label, construct, templates, VOP_Node::theChildTableName, MinInputs,
                                MaxInputs, VopnetMask, nullptr, OperatorFlags, Outputs);
    // The cast holds because the operator made above is a VOP operator, whose specific data is a
    // VOP_OperatorInfo.
    static_cast<VOP_OperatorInfo *>(op->getOpSpecificData())->setRenderMask(RenderMask);
    return op;
}

} // namespace

VOP_Operator *CreateVolumeOperator() {
    return MakeOperator("orv:standard_volume", "Orvane Volume", NewNode<VOP_ORVolume>, VolumeTemplates);
}

VOP_Operator *CreateCellNoiseOperator() {
    return MakeOperator("orv:cell_noise", "Orvane CellNoise", NewNode<VOP_ORCellNoise>, CellNoiseTemplates);
}

VOP_Operator *CreatePerlinNoiseOperator() {
    return MakeOperator("orv:perlin_noise", "Orvane PerlinNoise", NewNode<VOP_ORPerlinNoise>, PerlinNoiseTemplates);
}

VOP_Operator *CreateRayTracedOperator() {
    return MakeOperator("orv:ray_traced", "Orvane RayTraced", NewNode<VOP_ORRayTraced>, RayTracedTemplates);
}

VOP_Operator *CreateAOVsOperator() {
    return MakeOperator("orv:aovs", "Orvane AOVs", NewNode<VOP_ORAOV>, AOVsTemplates);
}

} // namespace orvhou

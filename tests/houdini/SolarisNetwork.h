#pragma once
// Reads nodes of the fake Houdini network the way Solaris authors them into
// a USD material network: a node of one of our operators becomes a shader
// whose identifier is the operator name, with each parameter under its
// template name (floats, ints, toggles and menus as numbers, vectors and
// colours as three floats, strings as text); a wire becomes a connection
// from the upstream node's output name to the input's name.

#include "HoudiniTestSupport.h"

#include "gf/GfVec3f.h"
#include "hd/HdMaterialNetwork.h"

#include <string>
#include <vector>

namespace orvhou::test {

inline VtValue AuthoredValue(const hdk::testing::ParameterView &parameter) {
    switch (parameter.type) {
    case PRM_STRING:
    case PRM_STRING_E:
        return VtValue(parameter.text);
    case PRM_FLT:
        if (parameter.size == 1) return VtValue(static_cast<float>(parameter.values[0]));
        break;
    case PRM_INT:
    case PRM_TOGGLE:
    case PRM_ORD:
        return VtValue(static_cast<int>(parameter.values[0]));
    default:
        break;
    }
    if (parameter.size == 3)
        return VtValue(GfVec3f(static_cast<float>(parameter.values[0]), static_cast<float>(parameter.values[1]),
                               static_cast<float>(parameter.values[2])));
    throw std::runtime_error("no USD form for parameter " + parameter.name);
}

// One of our operators' nodes as a USD shader at `path`.
inline HdMaterialNode AuthoredShader(const VOP_Node &node, const std::string &path) {
    HdMaterialNode shader;
    shader.path = SdfPath(path);
    shader.identifier = TfToken(node.getOperator()->getName());
    for (const hdk::testing::ParameterView &parameter : hdk::testing::Parameters(node))
        shader.parameters[TfToken(parameter.name)] = AuthoredValue(parameter);
    return shader;
}

// The wire into `input` of a node at `path`, from our node `upstream` at
// `upstreamPath`, as the connection Solaris makes.
inline HdMaterialRelationship AuthoredConnection(OP_Node &node, const std::string &path, unsigned input,
                                                 const std::string &inputName, const std::string &upstreamPath) {
    const OP_Input *wire = node.getInputReference(input, false);
    if (!wire || !wire->getNode()) throw std::runtime_error("input " + inputName + " is not wired");
    const VOP_Node *upstream = wire->getNode()->castToVOPNode();
    if (!upstream) throw std::runtime_error("input " + inputName + " is fed by a node without a VOP part");
    UT_String output;
    upstream->getOutputName(output, wire->getNodeOutputIndex());
    return HdMaterialRelationship{SdfPath(upstreamPath), TfToken(Text(output)), SdfPath(path), TfToken(inputName)};
}

} // namespace orvhou::test

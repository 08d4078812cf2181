#pragma once
// Writes nodes of the fake Houdini network the way Solaris authors them into
// a USD stage: a node of one of our operators becomes a Shader prim whose
// info:id is the operator name, with each parameter an input under its
// template name (floats as float, ints, toggles and menus as int, vectors
// and colours as float3, strings as string); a wire becomes a connection
// of the input to the upstream node's output of that name.

#include "HoudiniTestSupport.h"

#include "hdk/TestNetwork.h"

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvhou::test {

// The input line of a parameter ("    float inputs:amplitude = 0.7").
inline std::string AuthoredInput(const hdk::testing::ParameterView &parameter) {
    std::ostringstream line;
    line.precision(9);
    line << "        ";
    switch (parameter.type) {
    case PRM_STRING:
    case PRM_STRING_E:
        line << "string inputs:" << parameter.name << " = \"" << parameter.text << "\"";
        return line.str() + "\n";
    case PRM_FLT:
        if (parameter.size == 1) {
            line << "float inputs:" << parameter.name << " = " << parameter.values[0];
            return line.str() + "\n";
        }
        break;
    case PRM_INT:
    case PRM_TOGGLE:
    case PRM_ORD:
        line << "int inputs:" << parameter.name << " = " << static_cast<int>(parameter.values[0]);
        return line.str() + "\n";
    default:
        break;
    }
    if (parameter.size == 3) {
        line << "float3 inputs:" << parameter.name << " = (" << parameter.values[0] << ", " << parameter.values[1]
             << ", " << parameter.values[2] << ")";
        return line.str() + "\n";
    }
    throw std::runtime_error("no USD form for parameter " + parameter.name);
}

// One of our operators' nodes as a Shader prim named `name`, declaring the
// outputs `outputs` (float3 each) and holding `extra` (connections).
inline std::string AuthoredShader(const VOP_Node &node, const std::string &name,
                                  const std::vector<std::string> &outputs, const std::string &extra = {}) {
    std::string text = "    def Shader \"" + name + "\"\n    {\n        uniform token info:id = \"" +
                       node.getOperator()->getName() + "\"\n";
    for (const hdk::testing::ParameterView &parameter : hdk::testing::Parameters(node)) text += AuthoredInput(parameter);
    for (const std::string &output : outputs) text += "        float3 outputs:" + output + "\n";
    return text + extra + "    }\n";
}

// The name of the output of our node that feeds input `input` of `node`.
inline std::string WiredOutput(const OP_Node &node, unsigned input) {
    const OP_Input *wire = node.getInputReference(input, false);
    if (!wire || !wire->getNode()) throw std::runtime_error("input " + std::to_string(input) + " is not wired");
    const VOP_Node *upstream = wire->getNode()->castToVOPNode();
    if (!upstream) throw std::runtime_error("input " + std::to_string(input) + " is fed by a node without a VOP part");
    UT_String output;
    upstream->getOutputName(output, wire->getNodeOutputIndex());
    return Text(output);
}

// The connection line of `inputName` (of USD type `type`) to the output
// `output` of the shader at `upstreamPath`, as Solaris writes the wire.
inline std::string AuthoredConnection(const std::string &type, const std::string &inputName,
                                      const std::string &upstreamPath, const std::string &output) {
    return "        " + type + " inputs:" + inputName + ".connect = <" + upstreamPath + ".outputs:" + output + ">\n";
}

} // namespace orvhou::test

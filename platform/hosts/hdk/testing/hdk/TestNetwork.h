#pragma once
// Controls of the fake Houdini for tests: a network in which tests create
// nodes from operators, wire and unwire inputs and set parameter values as
// a user would, and read back what the fake recorded (the operators a
// table holds, a node's parameters). Never included by plug-in code.

#include "HDK_API.h"
#include "OP/OP_Network.h"
#include "OP/OP_OperatorTable.h"
#include "VOP/VOP_Types.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace hdk::testing {

// A parameter of a node as it stands: one value per component (strings
// have one text instead) and whether each component is enabled.
struct ParameterView {
    std::string name;
    PRM_Type type;
    int size;
    std::vector<double> values;
    std::string text;
    std::vector<bool> enabled;
};

class HDK_API TestNetwork {
public:
    TestNetwork();
    ~TestNetwork();
    TestNetwork(const TestNetwork &) = delete;
    TestNetwork &operator=(const TestNetwork &) = delete;

    OP_Network &root() { return *myRoot; }

    // A node made by the operator's constructor, owned by the network.
    OP_Node &createNode(OP_Operator &op, const char *name);
    // A node of no operator and no VOP part.
    OP_Node &createPlainNode(const char *name);

    void wire(OP_Node &to, unsigned input, OP_Node &from, int output = 0);
    void unwire(OP_Node &to, unsigned input);

    void setFloat(OP_Node &node, const char *parm, double value, int component = 0);
    void setString(OP_Node &node, const char *parm, const char *value);

private:
    std::unique_ptr<OP_Network> myRoot;
    std::vector<std::unique_ptr<OP_Node>> myNodes;
};

// What a table holds, in the order it was added.
HDK_API std::vector<OP_Operator *> Operators(const OP_OperatorTable &table);

HDK_API std::vector<ParameterView> Parameters(const OP_Node &node);

// The fake language's type conditioning: each key type stands for its
// value; types without a key stay. An empty map restores the identity.
HDK_API void SetTypeConditioning(std::map<VOP_Type, VOP_Type> mapping);

} // namespace hdk::testing

/*
 * Lets tests build a node network, wire it and change parameter values without the plug-in's own
 * interface. The public functions go through Access to reach the private members of nodes, inputs
 * and tables. Requests that name a missing parameter or component throw through Unsupported, so a
 * mistyped test fails at once.
 */
#include "hdk/TestNetwork.h"

#include "OP/OP_Operator.h"
#include "UT/UT_Unsupported.h"

namespace hdk::testing {

// The one door of the test controls into the fake's private state.
struct Access {
    // Growing makes the dereference valid for any index: wiring input 2 of a node with no inputs
    // first creates inputs 0 to 2.
    static OP_Input &input(OP_Node &node, unsigned index) { return *node.getInputReference(index, true); }
    static void connect(OP_Input &input, OP_Node *from, int output) {
        input.myNode = from;
        input.myOutput = output;
    }
    // Returns the live record, so writes through it are seen by the node's next evaluation.
    static OP_Parameters::Parm &parm(OP_Node &node, const char *name) {
        for (OP_Parameters::Parm &parm : node.myParms)
            if (parm.name == name)
                return parm;
        Unsupported((std::string("setting a parameter the node does not have: ") + name).c_str());
    }
    static void setFloat(OP_Node &node, const char *name, double value, int component) {
        OP_Parameters::Parm &p = parm(node, name);
        // A string parameter has no values, so it fails here for every component.
        if (component < 0 || static_cast<size_t>(component) >= p.values.size())
            Unsupported("setting a component a numeric parameter does not have");
        // Stored as given, with no rounding or clamping to the template's range; evalInt rounds
        // when it reads.
        p.values[component] = value;
    }
    static void setString(OP_Node &node, const char *name, const char *value) {
        OP_Parameters::Parm &p = parm(node, name);
        if (p.tmpl->getType() != PRM_STRING && p.tmpl->getType() != PRM_STRING_E)
            Unsupported("setting a text on a numeric parameter");
        p.text = value ? value : "";
    }
    static const std::vector<std::unique_ptr<OP_Operator>> &operators(const OP_OperatorTable &table) {
        return table.myOperators;
    }
    static std::vector<ParameterView> parameters(const OP_Node &node) {
        std::vector<ParameterView> views;
        // Views are copies, so later changes to the node don't reach them. The size is the
        // template's own figure and can be 0 while values holds one entry.
        for (const OP_Parameters::Parm &parm : node.myParms)
            views.push_back({parm.name, parm.tmpl->getType(), parm.tmpl->getVectorSize(), parm.values, parm.text,
                             parm.enabled});
        return views;
    }
};

// The root has neither parent nor operator, and therefore no parameters.
TestNetwork::TestNetwork() : myRoot(std::make_unique<OP_Network>(nullptr, "obj", nullptr)) {}
// Members are destroyed in reverse order of declaration, so the nodes go before the root they
// point to.
TestNetwork::~TestNetwork() = default;

OP_Node &TestNetwork::createNode(OP_Operator &op, const char *name) {
    if (!op.getConstructor())
        Unsupported("creating a node of an operator without a constructor");
    // The operator is passed on to the node, which keeps the pointer, so it must outlive the
    // node's use of it.
    OP_Node *node = op.getConstructor()(myRoot.get(), name, &op);
    if (!node)
        Unsupported("an operator constructor that made no node");
    // From here the network owns the node; the returned reference lasts as long as the network,
    // even when the list grows.
    myNodes.emplace_back(node);
    return *node;
}

OP_Node &TestNetwork::createPlainNode(const char *name) {
    myNodes.push_back(std::make_unique<OP_Node>(myRoot.get(), name, nullptr));
    return *myNodes.back();
}

void TestNetwork::wire(OP_Node &to, unsigned input, OP_Node &from, int output) {
    Access::connect(Access::input(to, input), &from, output);
}

void TestNetwork::unwire(OP_Node &to, unsigned input) {
    // Does not grow the list: unwiring an input that was never created does nothing.
    if (OP_Input *in = to.getInputReference(input, false))
        Access::connect(*in, nullptr, 0);
}

void TestNetwork::setFloat(OP_Node &node, const char *parm, double value, int component) {
    Access::setFloat(node, parm, value, component);
}

void TestNetwork::setString(OP_Node &node, const char *parm, const char *value) {
    Access::setString(node, parm, value);
}

// The pointers are borrowed; the table still owns the operators.
std::vector<OP_Operator *> Operators(const OP_OperatorTable &table) {
    std::vector<OP_Operator *> ops;
    for (const auto &op : Access::operators(table))
        ops.push_back(op.get());
    return ops;
}

std::vector<ParameterView> Parameters(const OP_Node &node) { return Access::parameters(node); }

} // namespace hdk::testing

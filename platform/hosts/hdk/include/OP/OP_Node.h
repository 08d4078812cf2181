#pragma once
// SDK header: OP/OP_Node.h
// A node of a network: its name, its operator, its parameters and its
// input connectors. Inputs are wired by Houdini (in tests, by the test
// network).

#include "HDK_API.h"
#include "OP/OP_Input.h"
#include "OP/OP_NetworkBoxItem.h"
#include "OP/OP_Parameters.h"

#include <memory>
#include <string>
#include <vector>

class OP_Network;
class OP_Operator;
class VOP_Node;

class HDK_API OP_Node : public OP_Parameters, public OP_NetworkBoxItem {
public:
    OP_Node(OP_Network *parent, const char *name, OP_Operator *op);
    ~OP_Node() override;
    OP_Node(const OP_Node &) = delete;
    OP_Node &operator=(const OP_Node &) = delete;

    const std::string &getName() const { return myName; }
    OP_Network *getParent() const { return myParent; }
    OP_Operator *getOperator() const { return myOperator; }

    // The node wired into an input; null when the input is free.
    OP_Node *getInput(unsigned index) const;
    // The connector of an input. Without growing, null past the connectors
    // the node has; growing adds free connectors up to the index.
    OP_Input *getInputReference(unsigned index, bool grow);
    const OP_Input *getInputReference(unsigned index, bool grow) const;

    // Null unless the node is a VOP node.
    virtual VOP_Node *castToVOPNode();
    virtual const VOP_Node *castToVOPNode() const;

    // What the network editor shows of the connectors. A node class that
    // has inputs gives their labels and count; the OP_Node part answers
    // none of these but the output count, which is its operator's.
    virtual const char *inputLabel(unsigned idx) const;
    virtual const char *outputLabel(unsigned idx) const;
    virtual unsigned getNumVisibleInputs() const;
    // How many of the first inputs are ordered; the rest are not.
    virtual unsigned orderedInputs() const;
    virtual unsigned getNumVisibleOutputs() const;

private:
    friend struct hdk::testing::Access;
    OP_Network *myParent;
    std::string myName;
    OP_Operator *myOperator;
    std::vector<std::unique_ptr<OP_Input>> myInputs;
};

/*
 * Keeps a node's identity and its list of inputs, with parameters built by the OP_Parameters base
 * from the operator's templates. Queries with no defined answer throw through hdk::Unsupported.
 */
#include "OP/OP_Node.h"

#include "OP/OP_Network.h"
#include "OP/OP_Operator.h"
#include "UT/UT_Unsupported.h"

// A node may have no operator; it then gets no parameters and reports no outputs.
OP_Node::OP_Node(OP_Network *parent, const char *name, OP_Operator *op)
    : OP_Parameters(op ? op->getParmTemplates() : nullptr), myParent(parent), myName(name ? name : ""),
      myOperator(op) {}

OP_Node::~OP_Node() = default;

OP_Node *OP_Node::getInput(unsigned index) const {
    // An index past the list reads as an unconnected input.
    return index < myInputs.size() ? myInputs[index]->getNode() : nullptr;
}

OP_Input *OP_Node::getInputReference(unsigned index, bool grow) {
    if (index >= myInputs.size()) {
        if (!grow)
            return nullptr;
        // Fills the gap as well: asking for index 3 of an empty list creates inputs 0 to 3. Each
        // input is allocated separately, so earlier pointers stay valid as the list grows.
        while (myInputs.size() <= index)
            myInputs.push_back(std::make_unique<OP_Input>());
    }
    return myInputs[index].get();
}

// The const form can't grow the list, so it ignores the flag and returns null past the end.
const OP_Input *OP_Node::getInputReference(unsigned index, bool) const {
    return index < myInputs.size() ? myInputs[index].get() : nullptr;
}

// VOP_Node overrides both casts to return itself.
VOP_Node *OP_Node::castToVOPNode() { return nullptr; }
const VOP_Node *OP_Node::castToVOPNode() const { return nullptr; }

const char *OP_Node::inputLabel(unsigned) const { hdk::Unsupported("OP_Node::inputLabel"); }
const char *OP_Node::outputLabel(unsigned) const { hdk::Unsupported("OP_Node::outputLabel"); }
unsigned OP_Node::getNumVisibleInputs() const { hdk::Unsupported("OP_Node::getNumVisibleInputs"); }
unsigned OP_Node::orderedInputs() const { hdk::Unsupported("OP_Node::orderedInputs"); }
unsigned OP_Node::getNumVisibleOutputs() const { return myOperator ? myOperator->getNumOutputs() : 0; }

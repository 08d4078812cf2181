/*
 * Answers Houdini's questions about a node's inputs from the row table that the derived class
 * returns. Queries by index go through one bounds-checked lookup, and the query by name searches
 * the same table, so both agree on the connector order. The parameter flags are refreshed from the
 * table and the current wiring.
 */
#include "VOP_ORNode.h"

#include <cstring>

using orvhou::InputRow;

VOP_ORNode::VOP_ORNode(OP_Network *parent, const char *name, OP_Operator *op) : VOP_Node(parent, name, op) {}

VOP_ORNode::~VOP_ORNode() = default;

const InputRow *VOP_ORNode::row(long long index) const {
    const std::span<const InputRow> rows = inputRows();
    // For the eight cell-noise rows, index 7 gives the last row, while 8 and -1 give null.
    return index >= 0 && static_cast<size_t>(index) < rows.size() ? &rows[index] : nullptr;
}

bool VOP_ORNode::updateParmsFlags() {
    // The base class runs first, and its result is merged with ours so that a change on either
    // side is reported.
    bool changed = VOP_Node::updateParmsFlags();
    const std::span<const InputRow> rows = inputRows();
    // The row position is also the connector index, so reordering rows changes which wire disables
    // which parameter.
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].hasParameter)
            changed |= enableParm(rows[i].name, getInput(static_cast<unsigned>(i)) == nullptr, -1);
    return changed;
}

// The rows' texts are static, so a label stays valid after the next query.
const char *VOP_ORNode::inputLabel(unsigned idx) const {
    const InputRow *r = row(idx);
    return r ? r->label : "";
}

unsigned VOP_ORNode::getNumVisibleInputs() const { return static_cast<unsigned>(inputRows().size()); }

unsigned VOP_ORNode::orderedInputs() const { return 0; }

// The nodes stand for the renderer's own shader nodes in USD materials.
bool VOP_ORNode::translatesDirectlyToUSD() const { return true; }

void VOP_ORNode::getInputNameSubclass(UT_String &in, int idx) const {
    const InputRow *r = row(idx);
    in.harden(r ? r->name : "");
}

// Houdini maps input names to connectors through this, so it must answer
// with the row of that name.
int VOP_ORNode::getInputFromNameSubclass(const UT_String &in) const {
    if (!in.isstring())
        return -1;
    const std::span<const InputRow> rows = inputRows();
    // The comparison is exact and case-sensitive, and the first match wins, so row names must be
    // unique.
    for (size_t i = 0; i < rows.size(); ++i)
        if (std::strcmp(rows[i].name, in.c_str()) == 0)
            return static_cast<int>(i);
    return -1;
}

void VOP_ORNode::getInputTypeInfoSubclass(VOP_TypeInfo &type_info, int idx) {
    if (const InputRow *r = row(idx))
        setType(type_info, r->type);
}

// The index is ignored: input 0 decides for every input. With nothing wired there, or a node that
// is not a VOP, the array is left untouched.
void VOP_ORNode::getAllowedInputTypeInfosSubclass(unsigned, VOP_VopTypeInfoArray &type_infos) {
    OP_Input *input = getInputReference(0, false);
    OP_Node *wired = input ? input->getNode() : nullptr;
    VOP_Node *vop = wired ? wired->castToVOPNode() : nullptr;
    if (!vop)
        return;
    VOP_TypeInfo type;
    // The output index matters because the wired node may have several outputs of different types.
    vop->getOutputTypeInfo(type, input->getNodeOutputIndex());
    type_infos.append(type);
}

void VOP_ORNode::setType(VOP_TypeInfo &info, VOP_Type type) const {
    info.setType(getLanguage()->conditionType(type), 0, nullptr);
}

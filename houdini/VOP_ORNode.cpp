#include "VOP_ORNode.h"

#include <cstring>

using orvhou::InputRow;

VOP_ORNode::VOP_ORNode(OP_Network *parent, const char *name, OP_Operator *op) : VOP_Node(parent, name, op) {}

VOP_ORNode::~VOP_ORNode() = default;

const InputRow *VOP_ORNode::row(int index) const {
    const std::span<const InputRow> rows = inputRows();
    return index >= 0 && static_cast<size_t>(index) < rows.size() ? &rows[index] : nullptr;
}

bool VOP_ORNode::updateParmsFlags() {
    bool changed = VOP_Node::updateParmsFlags();
    const std::span<const InputRow> rows = inputRows();
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].hasParameter)
            changed |= enableParm(rows[i].name, getInput(static_cast<unsigned>(i)) == nullptr, -1);
    return changed;
}

std::string VOP_ORNode::inputLabel(int index) const {
    const InputRow *r = row(index);
    return r ? r->label : "";
}

unsigned VOP_ORNode::visibleInputCount() const { return static_cast<unsigned>(inputRows().size()); }

unsigned VOP_ORNode::countAfterVisibleInputs() const { return 0; }

bool VOP_ORNode::flagAfterShaderQueries() const { return true; }

std::string VOP_ORNode::inputName(int index) const {
    const InputRow *r = row(index);
    return r ? r->name : "";
}

// Houdini maps input names to connectors through this, so it must answer
// with the row of that name.
int VOP_ORNode::inputIndexFromName(const char *name) const {
    if (!name)
        return -1;
    const std::span<const InputRow> rows = inputRows();
    for (size_t i = 0; i < rows.size(); ++i)
        if (std::strcmp(rows[i].name, name) == 0)
            return static_cast<int>(i);
    return -1;
}

void VOP_ORNode::inputTypeInfo(VOP_TypeInfo &info, int index) const {
    if (const InputRow *r = row(index))
        setType(info, r->type);
}

void VOP_ORNode::allowedInputTypes(int, std::vector<VOP_TypeInfo> &types) const {
    const OP_Input *input = getInputReference(0, false);
    const OP_Node *wired = input ? input->getNode() : nullptr;
    const VOP_Node *vop = wired ? wired->castToVOPNode() : nullptr;
    if (!vop)
        return;
    VOP_TypeInfo type;
    vop->getOutputTypeInfo(type, input->getNodeOutputIndex());
    types.push_back(type);
}

void VOP_ORNode::setType(VOP_TypeInfo &info, VOP_Type type) const {
    info.setType(getLanguage()->conditionType(type), 0, nullptr);
}

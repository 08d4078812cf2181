#pragma once
// What the five operator node classes share: their inputs come from a fixed
// table of rows, a wired input disables its parameter, and every input
// accepts the type of whatever is wired into input 0. A class gives its
// rows and its one output; it holds no state, a node is its VOP_Node part.

#include "InputRow.h"
#include "VOP/VOP_Node.h"

#include <span>

class VOP_ORNode : public VOP_Node {
public:
    ~VOP_ORNode() override;

    bool updateParmsFlags() override;
    const char *inputLabel(unsigned idx) const override;
    unsigned getNumVisibleInputs() const override;
    unsigned orderedInputs() const override;
    bool translatesDirectlyToUSD() const override;

protected:
    VOP_ORNode(OP_Network *parent, const char *name, OP_Operator *op);

    void getInputNameSubclass(UT_String &in, int idx) const override;
    int getInputFromNameSubclass(const UT_String &in) const override;
    void getInputTypeInfoSubclass(VOP_TypeInfo &type_info, int idx) override;
    void getAllowedInputTypeInfosSubclass(unsigned idx, VOP_VopTypeInfoArray &type_infos) override;

    // The inputs in connector order. The operators allow far more inputs
    // than a class has rows: past the rows an input has an empty name and
    // label and leaves the type it is given as it was.
    virtual std::span<const orvhou::InputRow> inputRows() const = 0;

    // Sets a type as the node's language conditions it.
    void setType(VOP_TypeInfo &info, VOP_Type type) const;

private:
    // Null past the rows (and below them: Houdini's indices are signed in
    // some queries and unsigned in others).
    const orvhou::InputRow *row(long long index) const;
};

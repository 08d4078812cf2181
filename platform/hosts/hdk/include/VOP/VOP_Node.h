#pragma once
// SDK header: VOP/VOP_Node.h
// A node of a VOP network. What Houdini asks of a VOP node to draw and
// type-check it is a set of virtual queries that node classes override;
// here they are plainly named. The VOP_Node part fails loudly on every
// query a node class leaves to it, except updateParmsFlags.

#include "HDK_API.h"
#include "OP/OP_Network.h"
#include "VOP/VOP_Language.h"
#include "VOP/VOP_TypeInfo.h"

#include <string>
#include <vector>

class HDK_API VOP_Node : public OP_Network {
public:
    // The name of the table of operators a VOP node's children come from.
    static const char *theChildTableName;

    VOP_Node(OP_Network *parent, const char *name, OP_Operator *op);
    ~VOP_Node() override;

    VOP_Node *castToVOPNode() override { return this; }
    const VOP_Node *castToVOPNode() const override { return this; }

    const VOP_Language *getLanguage() const;

    // The types of a connector as Houdini reads them: through the node's
    // own queries below.
    void getInputTypeInfo(VOP_TypeInfo &info, int index) const { inputTypeInfo(info, index); }
    void getOutputTypeInfo(VOP_TypeInfo &info, int index) const { outputTypeInfo(info, index); }

    // Enables and disables parameters after a change; true when something
    // changed. The VOP_Node part changes nothing.
    virtual bool updateParmsFlags();

    virtual std::string inputLabel(int index) const;
    virtual std::string outputLabel(int index) const;
    virtual unsigned visibleInputCount() const;
    // The count query that follows the visible-input count.
    virtual unsigned countAfterVisibleInputs() const;
    // The Boolean query that follows the shader queries.
    virtual bool flagAfterShaderQueries() const;
    virtual std::string outputName(int index) const;
    virtual void outputTypeInfo(VOP_TypeInfo &info, int index) const;
    virtual std::string inputName(int index) const;
    // The input of that name; -1 when there is none.
    virtual int inputIndexFromName(const char *name) const;
    virtual void inputTypeInfo(VOP_TypeInfo &info, int index) const;
    // Appends the types an input accepts.
    virtual void allowedInputTypes(int index, std::vector<VOP_TypeInfo> &types) const;
};

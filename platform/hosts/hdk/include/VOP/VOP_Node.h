#pragma once
// SDK header: VOP/VOP_Node.h
// A node of a VOP network. Houdini reads a VOP node's connectors through the
// public queries here, each of which asks the node class's protected
// ...Subclass query; the VOP_Node part fails loudly on every query a node
// class leaves to it, except updateParmsFlags.

#include "HDK_API.h"
#include "OP/OP_Network.h"
#include "UT/UT_String.h"
#include "VOP/VOP_Language.h"
#include "VOP/VOP_TypeInfo.h"

class HDK_API VOP_Node : public OP_Network {
public:
    // The name of the table of operators a VOP node's children come from.
    static const char *theChildTableName;

    VOP_Node(OP_Network *parent, const char *name, OP_Operator *op);
    ~VOP_Node() override;

    VOP_Node *castToVOPNode() override { return this; }
    const VOP_Node *castToVOPNode() const override { return this; }

    const VOP_Language *getLanguage() const;

    // Connector names, the input of a name (-1 when there is none) and
    // connector types as Houdini reads them.
    void getInputName(UT_String &in, int idx) const;
    int getInputFromName(const UT_String &in) const;
    void getOutputName(UT_String &out, int idx) const;
    void getInputTypeInfo(VOP_TypeInfo &type_info, int idx);
    void getOutputTypeInfo(VOP_TypeInfo &type_info, int idx);
    // Appends the types an input accepts.
    void getAllowedInputTypeInfos(unsigned idx, VOP_VopTypeInfoArray &type_infos);

    // Enables and disables parameters after a change; true when something
    // changed. The VOP_Node part changes nothing.
    virtual bool updateParmsFlags();

    // Whether the node becomes a shader of its own in USD, rather than
    // code inside a compiled shader.
    virtual bool translatesDirectlyToUSD() const;

protected:
    virtual void getInputNameSubclass(UT_String &in, int idx) const;
    virtual int getInputFromNameSubclass(const UT_String &in) const;
    virtual void getInputTypeInfoSubclass(VOP_TypeInfo &type_info, int idx);
    virtual void getAllowedInputTypeInfosSubclass(unsigned idx, VOP_VopTypeInfoArray &type_infos);
    virtual void getOutputNameSubclass(UT_String &out, int idx) const;
    virtual void getOutputTypeInfoSubclass(VOP_TypeInfo &type_info, int idx);
};

#pragma once
// SDK header: OP/OP_Operator.h
// An operator type: what Houdini lists and creates nodes from. It keeps
// what it was constructed with; the templates and texts it points to are
// borrowed.

#include "HDK_API.h"
#include "PRM/PRM_Template.h"

#include <string>

class OP_Network;
class OP_Node;
class OP_Operator;
struct CH_LocalVariable;

using OP_Constructor = OP_Node *(*)(OP_Network *parent, const char *name, OP_Operator *op);

class HDK_API OP_Operator {
public:
    OP_Operator(const char *name, const char *label, OP_Constructor construct, PRM_Template *templates,
                const char *childTableName, unsigned minInputs, unsigned maxInputs,
                CH_LocalVariable *variables, unsigned flags, unsigned numOutputs);
    virtual ~OP_Operator();
    OP_Operator(const OP_Operator &) = delete;
    OP_Operator &operator=(const OP_Operator &) = delete;

    const std::string &getName() const { return myName; }
    const std::string &getLabel() const { return myLabel; }
    OP_Constructor getConstructor() const { return myConstructor; }
    const PRM_Template *getParmTemplates() const { return myTemplates; }
    const char *getChildTableName() const { return myChildTableName; }
    unsigned minInputs() const { return myMinInputs; }
    unsigned maxInputs() const { return myMaxInputs; }
    const CH_LocalVariable *getVariables() const { return myVariables; }
    unsigned getFlags() const { return myFlags; }
    unsigned getNumOutputs() const { return myNumOutputs; }

private:
    std::string myName;
    std::string myLabel;
    OP_Constructor myConstructor;
    PRM_Template *myTemplates;
    const char *myChildTableName;
    unsigned myMinInputs;
    unsigned myMaxInputs;
    CH_LocalVariable *myVariables;
    unsigned myFlags;
    unsigned myNumOutputs;
};

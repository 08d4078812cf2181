#pragma once
// SDK header: OP/OP_Operator.h
// An operator type: what Houdini lists and creates nodes from. It keeps
// what it was constructed with; the templates and texts it points to are
// borrowed. The readers marked HDK_NOT_IN_SDK are the fake's, for tests.

#include "HDK_API.h"
#include "PRM/PRM_Template.h"

#include <string>

class OP_Network;
class OP_Node;
class OP_Operator;
struct CH_LocalVariable;

using OP_Constructor = OP_Node *(*)(OP_Network *parent, const char *name, OP_Operator *op);

// What an operator type of one network kind keeps beyond what every
// operator has.
class HDK_API OP_SpecificData {
public:
    virtual ~OP_SpecificData() = default;
};

class HDK_API OP_Operator {
public:
    OP_Operator(const char *name, const char *label, OP_Constructor construct, PRM_Template *templates,
                const char *childTableName, unsigned minInputs, unsigned maxInputs,
                CH_LocalVariable *variables, unsigned flags, unsigned numOutputs);
    virtual ~OP_Operator();
    OP_Operator(const OP_Operator &) = delete;
    OP_Operator &operator=(const OP_Operator &) = delete;

    const std::string &getName() const { return myName; }
    HDK_NOT_IN_SDK const std::string &getLabel() const { return myLabel; }
    HDK_NOT_IN_SDK OP_Constructor getConstructor() const { return myConstructor; }
    const PRM_Template *getParmTemplates() const { return myTemplates; }
    const char *getChildTableName() const { return myChildTableName; }
    unsigned minInputs() const { return myMinInputs; }
    unsigned maxInputs() const { return myMaxInputs; }
    HDK_NOT_IN_SDK const CH_LocalVariable *getVariables() const { return myVariables; }
    HDK_NOT_IN_SDK unsigned getFlags() const { return myFlags; }
    unsigned getNumOutputs() const { return myNumOutputs; }

    // The network kind's own data; an OP_Operator has none.
    virtual OP_SpecificData *getOpSpecificData() { return nullptr; }
    virtual const OP_SpecificData *getOpSpecificData() const { return nullptr; }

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

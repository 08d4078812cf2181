/*
 * Records what defines an operator type, for OP_Node and the test network to read when nodes are
 * made.
 */
#include "OP/OP_Operator.h"

// Null names and labels become empty text. A null constructor is accepted here, but
// TestNetwork::createNode refuses such an operator.
OP_Operator::OP_Operator(const char *name, const char *label, OP_Constructor construct, PRM_Template *templates,
                         const char *childTableName, unsigned minInputs, unsigned maxInputs,
                         CH_LocalVariable *variables, unsigned flags, unsigned numOutputs)
    : myName(name ? name : ""), myLabel(label ? label : ""), myConstructor(construct), myTemplates(templates),
      myChildTableName(childTableName), myMinInputs(minInputs), myMaxInputs(maxInputs), myVariables(variables),
      myFlags(flags), myNumOutputs(numOutputs) {}

OP_Operator::~OP_Operator() = default;

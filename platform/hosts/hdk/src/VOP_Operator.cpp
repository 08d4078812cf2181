/*
 * Extends the general operator with a network mask and its own VOP information object.
 */
#include "VOP/VOP_Operator.h"

// A null mask is stored as empty text. The render mask is not an argument; it is set later through
// getOpSpecificData.
VOP_Operator::VOP_Operator(const char *name, const char *label, OP_Constructor construct, PRM_Template *templates,
                           const char *childTableName, unsigned minInputs, unsigned maxInputs,
                           const char *vopnetMask, CH_LocalVariable *variables, unsigned flags,
                           unsigned numOutputs)
    : OP_Operator(name, label, construct, templates, childTableName, minInputs, maxInputs, variables, flags,
                  numOutputs),
      myVopnetMask(vopnetMask ? vopnetMask : "") {}

VOP_Operator::~VOP_Operator() = default;

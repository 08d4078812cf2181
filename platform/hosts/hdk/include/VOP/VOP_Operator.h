#pragma once
// SDK header: VOP/VOP_Operator.h
// An operator type of VOP networks: an OP_Operator with the mask of the
// VOP networks it may be placed in and its VOP-specific information.

#include "HDK_API.h"
#include "OP/OP_Operator.h"
#include "VOP/VOP_OperatorInfo.h"

class HDK_API VOP_Operator : public OP_Operator {
public:
    VOP_Operator(const char *name, const char *label, OP_Constructor construct, PRM_Template *templates,
                 const char *childTableName, unsigned minInputs, unsigned maxInputs, const char *vopnetMask,
                 CH_LocalVariable *variables, unsigned flags, unsigned numOutputs);
    ~VOP_Operator() override;

    // The fake's reader, for tests.
    HDK_NOT_IN_SDK const std::string &getVopnetMask() const { return myVopnetMask; }
    // Its VOP_OperatorInfo.
    OP_SpecificData *getOpSpecificData() override { return &myInfo; }
    const OP_SpecificData *getOpSpecificData() const override { return &myInfo; }

private:
    std::string myVopnetMask;
    VOP_OperatorInfo myInfo;
};

#pragma once
// SDK header: VOP/VOP_OperatorInfo.h
// The VOP-specific information of an operator; of it the plug-ins set the
// render mask only.

#include "HDK_API.h"
#include "OP/OP_Operator.h"

#include <string>

class HDK_API VOP_OperatorInfo : public OP_SpecificData {
public:
    void setRenderMask(const char *mask) { myRenderMask = mask ? mask : ""; }
    const std::string &getRenderMask() const { return myRenderMask; }

private:
    std::string myRenderMask;
};

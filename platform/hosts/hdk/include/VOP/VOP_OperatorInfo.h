#pragma once
// SDK header: VOP/VOP_OperatorInfo.h
// The VOP-specific information of an operator: its render mask and two
// plain members that plug-ins write directly. Against Houdini's own
// headers, `flag` and `value` must be mapped to the members of this record
// that the plug-in means.

#include "HDK_API.h"

#include <string>

class HDK_API VOP_OperatorInfo {
public:
    void setRenderMask(const char *mask) { myRenderMask = mask ? mask : ""; }
    const std::string &getRenderMask() const { return myRenderMask; }

    bool flag = false;
    int value = 0;

private:
    std::string myRenderMask;
};

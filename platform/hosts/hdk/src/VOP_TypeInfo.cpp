/*
 * Switches a connector type between its numeric and token forms, resetting the other form's fields
 * so that the memberwise comparison sees no leftovers.
 */
#include "VOP/VOP_TypeInfo.h"

void VOP_TypeInfo::setType(VOP_Type type, int extra, const char *name) {
    myType = type;
    myExtra = extra;
    myName = name ? name : "";
    myToken.clear();
}

void VOP_TypeInfo::setFromTokenString(const char *token) {
    myType = VOP_Type(0);
    myExtra = 0;
    myName.clear();
    myToken = token ? token : "";
}

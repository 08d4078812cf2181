#pragma once
// SDK header: VOP/VOP_TypeInfo.h
// The type of a VOP connector: a VOP_Type with its extra argument and
// name, or a Houdini type token ("surface", "atmosphere") that Houdini
// resolves itself. Setting one form clears the other.

#include "HDK_API.h"
#include "UT/UT_Array.h"
#include "VOP/VOP_Types.h"

#include <string>

class HDK_API VOP_TypeInfo {
public:
    explicit VOP_TypeInfo(VOP_Type type = VOP_Type(0)) : myType(type) {}

    void setType(VOP_Type type, int extra = 0, const char *name = nullptr);
    void setFromTokenString(const char *token);

    VOP_Type getType() const { return myType; }
    // The fake's readers of what was set, for tests.
    HDK_NOT_IN_SDK int getExtra() const { return myExtra; }
    const std::string &getTypeName() const { return myName; }
    HDK_NOT_IN_SDK const std::string &getToken() const { return myToken; }

    bool operator==(const VOP_TypeInfo &) const = default;

private:
    VOP_Type myType;
    int myExtra = 0;
    std::string myName;
    std::string myToken;
};

// A list of connector types, as the types an input accepts.
typedef UT_Array<VOP_TypeInfo> VOP_VopTypeInfoArray;

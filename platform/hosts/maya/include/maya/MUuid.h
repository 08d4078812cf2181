#pragma once
// SDK header: maya/MUuid.h
// A node's universally unique identifier.
#include "maya/MString.h"

class MAYA_HOST_API MUuid {
public:
    MUuid() = default;
    explicit MUuid(const std::string &text) : text(text) {}
    MString asString() const { return MString(text.c_str()); }

private:
    std::string text;
};

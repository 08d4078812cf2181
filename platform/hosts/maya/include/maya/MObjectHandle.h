#pragma once
// SDK header: maya/MObjectHandle.h
#include "maya/MObject.h"

class MAYA_HOST_API MObjectHandle {
public:
    MObjectHandle() = default;
    MObjectHandle(const MObject &object) : handled(object) {}
    // The node's 32-bit code, the same for every handle on one node.
    unsigned int hashCode() const;
    bool isValid() const;
    bool isAlive() const { return isValid(); }
    MObject object() const { return handled; }
    bool operator==(const MObjectHandle &other) const { return handled == other.handled; }

private:
    MObject handled;
};

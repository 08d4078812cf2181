#pragma once
// SDK header: maya/MFnLight.h
// The base of the light function sets: attaches to a light shape of one
// class (its constructor fails for any other node) and reads the class's
// values from the shape's attributes.
#include "maya/MDagPath.h"
#include "maya/MFnDagNode.h"

class MAYA_HOST_API MFnLight : public MFnDagNode {
public:
    MFnLight() = default;

protected:
    // Attaches when the node has the function set `type`.
    MFnLight(const MObject &node, MFn::Type type, MStatus *status);
    // The attribute's value at the current time, or `fallback` without it.
    double Number(const char *attribute, double fallback) const;
};

#pragma once
// SDK header: maya/MNodeClass.h
#include "maya/MObject.h"
#include "maya/MStatus.h"
#include "maya/MString.h"

class MAYA_HOST_API MNodeClass {
public:
    explicit MNodeClass(const MString &typeName) : type(typeName) {}
    // Every node of the class, present and future, gets the attribute.
    MStatus addExtensionAttribute(const MObject &attribute) const;

private:
    MString type;
};

#pragma once
// SDK header: maya/MFnSingleIndexedComponent.h
// A component of single indices (faces of a mesh).
#include "maya/MIntArray.h"
#include "maya/MObject.h"
#include "maya/MStatus.h"

class MAYA_HOST_API MFnSingleIndexedComponent {
public:
    MFnSingleIndexedComponent(const MObject &component, MStatus *status = nullptr);
    MStatus getElements(MIntArray &elements) const;

private:
    MObject component;
};

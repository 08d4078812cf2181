#pragma once
// SDK header: maya/MFnComponentListData.h
// The components held by a component-list attribute value.
#include "maya/MObject.h"
#include "maya/MStatus.h"

class MAYA_HOST_API MFnComponentListData {
public:
    MFnComponentListData(const MObject &data, MStatus *status = nullptr);
    unsigned length(MStatus *status = nullptr) const;
    MObject operator[](unsigned index) const;

private:
    MObject data;
};

#pragma once
// SDK header: maya/MFnAttribute.h
// The base of the attribute function sets: the flags every attribute kind has.
#include "maya/MObject.h"
#include "maya/MStatus.h"
#include "maya/MString.h"

class MAYA_HOST_API MFnAttribute {
public:
    MFnAttribute() = default;
    MFnAttribute(const MObject &attribute) : attr(attribute) {}
    virtual ~MFnAttribute() = default;
    MStatus setObject(const MObject &attribute) {
        attr = attribute;
        return MStatus::kSuccess;
    }
    MObject object() const { return attr; }
    MString name() const;
    MString shortName() const;
    MStatus setKeyable(bool on);
    MStatus setStorable(bool on);
    MStatus setReadable(bool on);
    MStatus setWritable(bool on);
    MStatus setChannelBox(bool on);

protected:
    MObject attr;
};

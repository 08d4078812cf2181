/*
 * Builds an enum attribute: create() makes it with a short as its default, and addField() pairs a
 * name with a value.
 */
#pragma once
// SDK header: maya/MFnEnumAttribute.h
#include "maya/MFnAttribute.h"

class MAYA_HOST_API MFnEnumAttribute : public MFnAttribute {
public:
    MFnEnumAttribute() = default;
    MObject create(const MString &longName, const MString &shortName, short defaultValue = 0,
                   MStatus *status = nullptr);
    MStatus addField(const MString &name, short value);
};

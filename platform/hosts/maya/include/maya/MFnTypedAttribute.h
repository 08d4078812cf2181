/*
 * Creates an attribute whose value is of an MFnData type, or attaches to an existing one and
 * reports that type.
 */
#pragma once
// SDK header: maya/MFnTypedAttribute.h
#include "maya/MFnAttribute.h"
#include "maya/MFnData.h"

class MAYA_HOST_API MFnTypedAttribute : public MFnAttribute {
public:
    MFnTypedAttribute() = default;
    MFnTypedAttribute(const MObject &attribute, MStatus *status = nullptr) : MFnAttribute(attribute) {
        // The base has already attached the attribute whatever its kind; a mismatch shows only in
        // status.
        if (status) *status = attribute.hasFn(MFn::kTypedAttribute) ? MStatus::kSuccess : MStatus::kFailure;
    }
    MObject create(const MString &longName, const MString &shortName, MFnData::Type type,
                   const MObject &defaultValue = MObject(), MStatus *status = nullptr);
    MFnData::Type attrType(MStatus *status = nullptr) const;
};

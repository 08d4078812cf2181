#pragma once
// SDK header: maya/MFnNumericAttribute.h
#include "maya/MFnAttribute.h"
#include "maya/MFnNumericData.h"

class MAYA_HOST_API MFnNumericAttribute : public MFnAttribute {
public:
    MFnNumericAttribute() = default;
    MFnNumericAttribute(const MObject &attribute, MStatus *status = nullptr) : MFnAttribute(attribute) {
        if (status) *status = attribute.hasFn(MFn::kNumericAttribute) ? MStatus::kSuccess : MStatus::kFailure;
    }
    MObject create(const MString &longName, const MString &shortName, MFnNumericData::Type type,
                   double defaultValue = 0.0, MStatus *status = nullptr);
    // A compound of two numeric children (a pair such as k2Int).
    MObject create(const MString &longName, const MString &shortName, const MObject &child0, const MObject &child1,
                   MStatus *status = nullptr);
    // A compound of three numeric children (a vector).
    MObject create(const MString &longName, const MString &shortName, const MObject &child0, const MObject &child1,
                   const MObject &child2, MStatus *status = nullptr);
    // A colour: three float children, long and short names followed by
    // "R", "G" and "B".
    MObject createColor(const MString &longName, const MString &shortName, MStatus *status = nullptr);
    MFnNumericData::Type unitType(MStatus *status = nullptr) const;
    MStatus setMin(double value);
    MStatus setMax(double value);
    MStatus setSoftMin(double value);
    MStatus setSoftMax(double value);
    MStatus setDefault(double value);
    MStatus setDefault(double x, double y, double z);
};

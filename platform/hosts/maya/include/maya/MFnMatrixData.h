#pragma once
// SDK header: maya/MFnMatrixData.h
// Matrix data, as a matrix attribute's value holds it.
#include "maya/MHostApi.h"
#include "maya/MMatrix.h"
#include "maya/MObject.h"
#include "maya/MStatus.h"

class MAYA_HOST_API MFnMatrixData {
public:
    MFnMatrixData() = default;
    // Fails on data that holds no matrix.
    MFnMatrixData(const MObject &data, MStatus *status = nullptr);
    MMatrix matrix(MStatus *status = nullptr) const;
    MObject create(const MMatrix &matrix, MStatus *status = nullptr);

private:
    MObject data;
};

// Matrix data: a value that only a matrix attribute holds.

#include "State.h"

#include "maya/MFnMatrixData.h"

using namespace fakemaya;

// Wraps a Data block that may hold a matrix: reading one without a matrix fails and yields a
// default MMatrix.
MFnMatrixData::MFnMatrixData(const MObject &object, MStatus *status) : data(object) {
    Check("MFnMatrixData::MFnMatrixData");
    if (status) *status = object.data && object.data->matrix ? MStatus::kSuccess : MStatus::kFailure;
}
MMatrix MFnMatrixData::matrix(MStatus *status) const {
    const bool ok = data.data && data.data->matrix;
    if (status) *status = ok ? MStatus::kSuccess : MStatus::kFailure;
    return ok ? *data.data->matrix : MMatrix();
}
MObject MFnMatrixData::create(const MMatrix &matrix, MStatus *status) {
    // Starting from a new block leaves objects returned by earlier create calls with their own
    // matrix.
    data = MObject();
    data.data = std::make_shared<Data>();
    data.data->matrix = matrix;
    if (status) *status = MStatus::kSuccess;
    return data;
}

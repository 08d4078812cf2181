/*
 * Wraps one matrix and declares reads of its translation, scale and rotation; asMatrix returns a
 * copy of what was given.
 */
#pragma once
#include "maya/MHostApi.h"
#include "maya/MMatrix.h"
#include "maya/MQuaternion.h"
#include "maya/MStatus.h"

class MSpace {
public:
    /* kObject shares the value 2 with kPreTransform, so a switch cannot list both. */
    enum Space { kInvalid = 0, kTransform = 1, kPreTransform = 2, kPostTransform = 3, kWorld = 4, kObject = kPreTransform };
};

class MAYA_HOST_API MTransformationMatrix {
public:
    MTransformationMatrix() = default;
    MTransformationMatrix(const MMatrix &m) : m(m) {}
    MVector getTranslation(MSpace::Space space, MStatus *status = nullptr) const;
    MStatus getScale(double scale[3], MSpace::Space space) const;
    MQuaternion rotation() const;
    MMatrix asMatrix() const { return m; }

private:
    MMatrix m;
};

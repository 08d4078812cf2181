#pragma once
// SDK header: maya/MTransformationMatrix.h
#include "maya/MHostApi.h"
#include "maya/MEulerRotation.h"
#include "maya/MMatrix.h"
#include "maya/MQuaternion.h"
#include "maya/MStatus.h"
#include "maya/MVector.h"

class MSpace {
public:
    enum Space { kInvalid = 0, kTransform = 1, kPreTransform = 2, kPostTransform = 3, kWorld = 4, kObject = kPreTransform };
};

class MAYA_HOST_API MTransformationMatrix {
public:
    MTransformationMatrix() = default;
    MTransformationMatrix(const MMatrix &m) : m(m) {}
    MVector getTranslation(MSpace::Space space, MStatus *status = nullptr) const;
    MStatus getScale(double scale[3], MSpace::Space space) const;
    MQuaternion rotation() const;
    // The rotation of the scale-free matrix as x, y, z angles.
    MEulerRotation eulerRotation() const;
    enum RotationOrder { kInvalid = 0, kXYZ = 1, kYZX = 2, kZXY = 3, kXZY = 4, kYXZ = 5, kZYX = 6 };
    // Components replace the matrix: scale, then the rotation (radians, XYZ
    // order only), then the translation.
    MStatus setScale(const double scale[3], MSpace::Space space);
    MStatus setRotation(const double rotation[3], RotationOrder order);
    MStatus setTranslation(const MVector &translation, MSpace::Space space);
    MMatrix asMatrix() const;

private:
    MMatrix m;
    bool composed = false;
    double s[3] = {1, 1, 1}, r[3] = {0, 0, 0};
    MVector t;
};

#pragma once
// SDK header: maya/MEulerRotation.h
// A rotation as three angles in radians, applied about x, then y, then z.
class MEulerRotation {
public:
    enum RotationOrder { kXYZ = 0 };
    MEulerRotation() = default;
    MEulerRotation(double x, double y, double z, RotationOrder order = kXYZ) : x(x), y(y), z(z), order(order) {}
    double x = 0, y = 0, z = 0;
    RotationOrder order = kXYZ;
};

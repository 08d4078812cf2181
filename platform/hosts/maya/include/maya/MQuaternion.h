/*
 * A quaternion with w last; the default is the identity rotation.
 */
#pragma once
// SDK header: maya/MQuaternion.h
class MQuaternion {
public:
    MQuaternion() = default;
    MQuaternion(double x, double y, double z, double w) : x(x), y(y), z(z), w(w) {}
    double x = 0, y = 0, z = 0, w = 1;
};

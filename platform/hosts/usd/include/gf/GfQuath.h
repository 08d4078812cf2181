#pragma once
// A half-precision quaternion; the fake keeps the components as floats.

#include "gf/GfVec3f.h"

class GfQuath {
public:
    GfQuath() = default;
    GfQuath(float real, float i, float j, float k) : real(real), imaginary(i, j, k) {}
    float GetReal() const { return real; }
    const GfVec3f &GetImaginary() const { return imaginary; }

private:
    float real = 1.0f;
    GfVec3f imaginary{0.0f, 0.0f, 0.0f};
};

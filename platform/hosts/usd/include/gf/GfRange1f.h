/*
 * Holds two bounds as given: their order is not checked, and the default is the single point 0,
 * not an empty interval.
 */
#pragma once
// A closed float interval.

class GfRange1f {
public:
    GfRange1f() = default;
    GfRange1f(float min, float max) : min(min), max(max) {}
    float GetMin() const { return min; }
    float GetMax() const { return max; }
    friend bool operator==(const GfRange1f &a, const GfRange1f &b) { return a.min == b.min && a.max == b.max; }

private:
    float min = 0.0f;
    float max = 0.0f;
};

#pragma once
// IES photometric profiles (the ANSI/IES LM-63 text format) and the angular
// map a light samples them through: a width x height single-channel float
// image, rows by vertical angle (0 to 180 degrees down), columns by
// horizontal angle (0 to 360 degrees across), candela divided by the
// profile's maximum.

#include <cstdint>
#include <string>
#include <vector>

namespace orvane {

struct IESProfile {
    std::vector<float> verticalAngles;         // degrees, file order
    std::vector<float> horizontalAngles;       // degrees, file order
    std::vector<std::vector<float>> candela;   // [horizontal][vertical], scaled by ballast x multiplier
    float maximum = 0.0f;                      // largest stored candela, 0 when none

    // Candela for a horizontal angle h and a vertical angle v (degrees),
    // bilinear in the angle tables. The vertical angle is clamped to the
    // table; the horizontal one is folded by the symmetry the last angle
    // implies (90: quadrant, 180: bilateral, 0: rotational).
    float Evaluate(float h, float v) const noexcept;
};

// Reads a profile. A file that cannot be opened, or that is truncated,
// non-numeric or has counts that cannot be right, gives the empty profile
// (no error): such a light emits nothing through its profile.
IESProfile ParseIESFile(const std::string &path);

// The same of a profile's text held in memory (a file that no folder holds,
// such as a member of a package); `path` names it in the warnings.
IESProfile ParseIESText(const std::string &text, const std::string &path);

// width x height floats, row after row: the profile at texel centres divided
// by its maximum (negative values, from extrapolation past the last
// horizontal angle, become 0); all zeros for an empty profile or a maximum
// not above 0.
std::vector<float> GenerateIESTexture(const IESProfile &profile, uint32_t width, uint32_t height);

// The size of the angular map a light samples a profile through.
inline constexpr uint32_t kIESTextureWidth = 256u, kIESTextureHeight = 128u;

// The mean over the sphere of directions (by solid angle) of that map: the
// power of a light shaped by the profile over the power it has without one.
// 1 for a profile that is the same in every direction; 0 for an empty one.
float IESSphereMean(const IESProfile &profile);

} // namespace orvane

/*
 * Turns a temperature in kelvin into a linear RGB color in two independent ways. One evaluates
 * polynomial fits for a chromaticity, carries it through XYZ to RGB and blends the result toward
 * white; the other reads a table of colors through a cubic spline. Both limit their input before
 * using it, so extreme and NaN temperatures still give a finite color.
 */
#include "Internal/Utility/ColorTransform.h"

#include <algorithm>
#include <cmath>

namespace orvane {

using compute::float3;

float3 ColorTemperatureToRGB(float temperature) {
    // Written so that NaN passes the upper limit and takes the lower one.
    float t = temperature > 25000.0f ? 25000.0f : temperature;
    t = t > 1667.0f ? t : 1667.0f;
    const float t2 = t * t, t3 = t2 * t;
    // Chromaticity x, then y as a cubic in x, in pieces that switch at 2222 K and 4000 K. For 6500
    // K this gives x near 0.3135 and y near 0.3237.
    const float x = t <= 4000.0f ? -2.661239e8f / t3 - 234358.9f / t2 + 877.6956f / t + 0.17991f
                                 : -3.0258468e9f / t3 + 2107038.0f / t2 + 222.6347f / t + 0.24039f;
    const float x2 = x * x, x3 = x2 * x;
    float y;
    if (t <= 2222.0f) y = -1.1063814f * x3 - 1.3481102f * x2 + 2.1855583f * x - 0.20219684f;
    else if (t <= 4000.0f) y = -0.9549476f * x3 - 1.3741859f * x2 + 2.09137f * x - 0.16748866f;
    else y = 3.081758f * x3 - 5.873387f * x2 + 3.7511299f * x - 0.37001482f;
    // Keeps the divisions by y below finite and positive.
    if (y <= 0.0f) y = 0.0001f;

    // XYZ with Y = 1, then linear Rec.709 (D65).
    const float X = x / y, Z = (1.0f - x - y) / y;
    // With Y = 1 the middle matrix column is a bare constant. Negative channels lie outside
    // Rec.709 and are cut to 0.
    float3 c{std::max(0.0f, 3.2404542f * X - 1.5371385f - 0.4985314f * Z),
             std::max(0.0f, -0.969266f * X + 1.8760108f + 0.041556f * Z),
             std::max(0.0f, 0.0556434f * X - 0.2040259f + 1.0572252f * Z)};
    float m = std::max(c.x, std::max(c.y, c.z));
    if (m > 0.0f) c = c / m;
    // The share of white is 0 at 6500 K, 0.425 at 3250 K and stays at 0.85 from 13000 K up.
    const float w = 0.85f * std::min(1.0f, std::abs(t - 6500.0f) / 6500.0f);
    c = (1.0f - w) * c + float3{w};
    m = std::max(c.x, std::max(c.y, c.z));
    if (m > 0.0f) c = c / m;
    return c;
}

float3 BlackbodyTemperatureToRGB(float temperature) {
    // Rows 1 to 19 are 1000, 1500, ..., 10000 K; the end rows repeat their
    // neighbours so the spline has four control points everywhere.
    static constexpr float kTable[22][3] = {
        {1.0f, 0.02749f, 0.0f},           {1.0f, 0.02749f, 0.0f},        {1.0f, 0.149664f, 0.0f},
        {1.0f, 0.256644f, 0.008095f},     {1.0f, 0.372033f, 0.06745f},   {1.0f, 0.476725f, 0.153601f},
        {1.0f, 0.570376f, 0.259196f},     {1.0f, 0.65348f, 0.377155f},   {1.0f, 0.726878f, 0.501606f},
        {1.0f, 0.791543f, 0.62805f},      {1.0f, 0.848462f, 0.753228f},  {1.0f, 0.898581f, 0.874905f},
        {1.0f, 0.942771f, 0.991642f},     {0.906947f, 0.890456f, 1.0f},  {0.828247f, 0.841838f, 1.0f},
        {0.765791f, 0.801896f, 1.0f},     {0.715255f, 0.768579f, 1.0f},  {0.673683f, 0.740423f, 1.0f},
        {0.638992f, 0.716359f, 1.0f},     {0.609681f, 0.695588f, 1.0f},  {0.609681f, 0.695588f, 1.0f},
        {0.609681f, 0.695588f, 1.0f},
    };
    // Written so that NaN gives the lowest row.
    const float u = (temperature - 1000.0f) / 9000.0f;
    const float t = u > 0.0f ? std::min(u, 1.0f) : 0.0f;
    // One unit of s is 500 K, so 6500 K gives s near 11, the color of row 12. The limit t = 1
    // gives i = 18 and f = 0, which makes row 21 the last one read.
    const float s = 18.0f * t;
    const int i = static_cast<int>(std::floor(s));
    const float f = s - static_cast<float>(i);
    float3 r;
    for (int ch = 0; ch < 3; ++ch) {
        const float p0 = kTable[i][ch], p1 = kTable[i + 1][ch], p2 = kTable[i + 2][ch], p3 = kTable[i + 3][ch];
        const float a = -0.5f * p0 + 1.5f * p1 - 1.5f * p2 + 0.5f * p3;
        const float b = p0 - 2.5f * p1 + 2.0f * p2 - 0.5f * p3;
        const float c = -0.5f * p0 + 0.5f * p2;
        // At f = 0 this is p1 and at f = 1 it is p2, so neighbouring segments meet at the table
        // rows.
        r[ch] = ((a * f + b) * f + c) * f + p1;
    }
    return r;
}

} // namespace orvane

/*
 * Inverts 2x2, 3x3 and 4x4 matrices, builds a rotation about an axis, and converts between 32-bit
 * floats and the bits of 16-bit half floats. Matrices are column-major: m[c] is a column and
 * m[c][r] its element in row r. The inverses divide the adjugate by the determinant without
 * testing it for zero, so the caller must pass a matrix that is not singular. The 4x4 determinant
 * and inverse share one double-precision helper.
 */
#include <orvane/compute/Math.h>

#include <orvane/compute/HalfBits.h>

namespace orvane::compute {

// The adjugate of a 2x2 matrix swaps the diagonal and negates the other two elements. Columns (2,
// 0) and (0, 4) have determinant 8 and give columns (0.5, 0) and (0, 0.25).
float2x2 inverse(const float2x2 &m) noexcept {
    const float inv_det = 1.0f / determinant(m);
    return make_float2x2(float2{m[1].y, -m[0].y} * inv_det, float2{-m[1].x, m[0].x} * inv_det);
}

float3x3 inverse(const float3x3 &m) noexcept {
    // Rows of the inverse are the cross products of the columns, over the determinant.
    const float3 r0 = cross(m[1], m[2]);
    const float3 r1 = cross(m[2], m[0]);
    const float3 r2 = cross(m[0], m[1]);
    // The determinant is the triple product of the columns, so the cross product already in r0 is
    // used again.
    const float inv_det = 1.0f / dot(m[0], r0);
    return transpose(make_float3x3(r0 * inv_det, r1 * inv_det, r2 * inv_det));
}

namespace {
// Cofactors of a 4x4 matrix in double precision (a and inv are column-major);
// returns the determinant.
double cofactors(const float4x4 &m, double inv[16]) noexcept {
    double a[16];
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) a[c * 4 + r] = m[c][r];
    // What is stored is the adjugate, that is the cofactors already transposed, so the caller only
    // has to scale it. Sums of products like these can cancel heavily, which is why they are done
    // in double.
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
             a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
             a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
             a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
              a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
             a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
             a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
             a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
              a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
             a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
              a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
              a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
             a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
              a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    // Elements 0, 4, 8 and 12 are the first row of the adjugate; multiplied with the first column
    // of the matrix they give the determinant.
    return a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
}
} // namespace

float determinant(const float4x4 &m) noexcept {
    double inv[16];
    return static_cast<float>(cofactors(m, inv));
}

float4x4 inverse(const float4x4 &m) noexcept {
    double inv[16];
    const double inv_det = 1.0 / cofactors(m, inv);
    float4x4 r;
    // Both sides are column-major, so elements map one to one and no transpose is needed.
    // Narrowing to float comes last, after the scaling.
    for (int c = 0; c < 4; ++c)
        for (int k = 0; k < 4; ++k) r[c][k] = static_cast<float>(inv[c * 4 + k] * inv_det);
    return r;
}

// Rodrigues' formula written out by columns, with the angle in radians. For the z axis and a
// quarter turn the first column becomes (0, 1, 0), so x turns to y. The axis may have any length
// except zero.
float4x4 rotation(float3 axis, float angle) noexcept {
    const float3 a = normalize(axis);
    const float s = std::sin(angle), c = std::cos(angle), t = 1.0f - c;
    return make_float4x4(float4{t * a.x * a.x + c, t * a.x * a.y + s * a.z, t * a.x * a.z - s * a.y, 0.0f},
                         float4{t * a.x * a.y - s * a.z, t * a.y * a.y + c, t * a.y * a.z + s * a.x, 0.0f},
                         float4{t * a.x * a.z + s * a.y, t * a.y * a.z - s * a.x, t * a.z * a.z + c, 0.0f},
                         float4{0.0f, 0.0f, 0.0f, 1.0f});
}

uint16_t float_to_half_bits(float f) noexcept {
    const uint32_t x = std::bit_cast<uint32_t>(f);
    const uint32_t sign = (x >> 16) & 0x8000u;
    const uint32_t abs = x & 0x7FFFFFFFu;
    if (abs >= 0x7F800000u) // infinity or NaN (keep a quiet NaN payload bit)
        return static_cast<uint16_t>(sign | 0x7C00u | (abs > 0x7F800000u ? 0x0200u | ((abs >> 13) & 0x03FFu) : 0u));
    // This bound is 65520, halfway between the largest half, 65504, and 65536; the tie goes to
    // even, hence to infinity.
    if (abs >= 0x477FF000u) // rounds to beyond the largest half: infinity
        return static_cast<uint16_t>(sign | 0x7C00u);
    if (abs < 0x38800000u) { // half subnormal or zero
        if (abs < 0x33000000u) return static_cast<uint16_t>(sign); // below half the smallest subnormal
        const uint32_t e = abs >> 23;
        const uint32_t m = (abs & 0x007FFFFFu) | 0x00800000u;
        // Brings the mantissa, with its implicit bit made explicit, to units of 2^-24. For 2^-15,
        // e is 112 and the shift 14, which leaves 512.
        const uint32_t shift = 126u - e; // 14..24
        const uint32_t mant = m >> shift;
        const uint32_t rem = m & ((1u << shift) - 1u);
        const uint32_t halfway = 1u << (shift - 1u);
        // Rounding 1023 up gives 1024, which is exactly the bit pattern of the smallest normal
        // half, so the carry needs no special case.
        uint32_t r = mant + ((rem > halfway || (rem == halfway && (mant & 1u))) ? 1u : 0u);
        return static_cast<uint16_t>(sign | r);
    }
    // Normal: rebias exponent, round mantissa to nearest even.
    uint32_t r = ((abs - 0x38000000u) >> 13);
    const uint32_t rem = abs & 0x1FFFu;
    // 1.0f has the bits 0x3F800000 and yields 0x3C00. A mantissa carry runs into the exponent
    // correctly, and cannot reach infinity because larger inputs returned above.
    if (rem > 0x1000u || (rem == 0x1000u && (r & 1u))) ++r;
    return static_cast<uint16_t>(sign | r);
}

float half_bits_to_float(uint16_t h) noexcept { return widen_half_bits(h); }

} // namespace orvane::compute

#pragma once
// Directional albedo of the sheen lobe: the fraction of the light arriving
// from a view direction that EvaluateSheen (colour 1) reflects, tabulated
// over the view cosine and the sheen roughness. The layered BSDFs dim the
// layers beneath a sheen by it, so that a sheen over a white base reflects
// what it adds and passes down the rest.
//
// The entries are the integral of the lobe's value times the cosine over the
// hemisphere of light directions, by the midpoint rule on 1024 polar x 512
// azimuthal cells, at view cosines i / 32 and roughnesses j / 16; between
// them the table is interpolated bilinearly, within 0.005 of the integral
// (the largest errors near grazing views of the smoothest sheens).

#include <orvane/compute/Math.h>

#include <algorithm>

namespace orvane::bsdf {

namespace detail {
inline constexpr int kSheenAlbedoCosines = 33;
inline constexpr int kSheenAlbedoRoughnesses = 17;
// Row j holds roughness j / 16, column i view cosine i / 32.
inline constexpr float kSheenAlbedo[kSheenAlbedoRoughnesses * kSheenAlbedoCosines] = {
    0.00000f, 0.00000f, 0.00000f, 0.00000f, 0.00000f, 0.00000f, 0.00000f, 0.00000f,
    0.00000f, 0.00000f, 0.00000f, 0.00000f, 0.00000f, 0.00000f, 0.00000f, 0.00000f,
    0.00000f, 0.00000f, 0.00000f, 0.00000f, 0.00000f, 0.00000f, 0.00000f, 0.00000f,
    0.00000f, 0.00000f, 0.00000f, 0.00000f, 0.00000f, 0.00000f, 0.00000f, 0.00000f,
    0.00000f, // roughness 0
    0.00000f, 0.01869f, 0.01866f, 0.01197f, 0.00607f, 0.00265f, 0.00102f, 0.00035f,
    0.00010f, 0.00003f, 0.00001f, 0.00000f, 0.00000f, 0.00000f, 0.00000f, 0.00000f,
    0.00000f, 0.00000f, 0.00000f, 0.00000f, 0.00000f, 0.00000f, 0.00000f, 0.00000f,
    0.00000f, 0.00000f, 0.00000f, 0.00000f, 0.00000f, 0.00000f, 0.00000f, 0.00000f,
    0.00000f, // roughness 0.0625
    0.00000f, 0.02474f, 0.03739f, 0.04047f, 0.03722f, 0.03079f, 0.02356f, 0.01697f,
    0.01163f, 0.00763f, 0.00482f, 0.00292f, 0.00170f, 0.00095f, 0.00050f, 0.00025f,
    0.00012f, 0.00005f, 0.00002f, 0.00001f, 0.00000f, 0.00000f, 0.00000f, 0.00000f,
    0.00000f, 0.00000f, 0.00000f, 0.00000f, 0.00000f, 0.00000f, 0.00000f, 0.00000f,
    0.00000f, // roughness 0.125
    0.00000f, 0.02689f, 0.04534f, 0.05615f, 0.06050f, 0.05981f, 0.05559f, 0.04922f,
    0.04187f, 0.03441f, 0.02745f, 0.02131f, 0.01614f, 0.01194f, 0.00862f, 0.00608f,
    0.00417f, 0.00277f, 0.00179f, 0.00111f, 0.00066f, 0.00037f, 0.00020f, 0.00010f,
    0.00005f, 0.00002f, 0.00001f, 0.00000f, 0.00000f, 0.00000f, 0.00000f, 0.00000f,
    0.00000f, // roughness 0.1875
    0.00000f, 0.02799f, 0.04956f, 0.06505f, 0.07497f, 0.08000f, 0.08090f, 0.07851f,
    0.07367f, 0.06716f, 0.05969f, 0.05184f, 0.04409f, 0.03678f, 0.03011f, 0.02421f,
    0.01911f, 0.01481f, 0.01125f, 0.00836f, 0.00606f, 0.00427f, 0.00291f, 0.00190f,
    0.00119f, 0.00070f, 0.00038f, 0.00019f, 0.00008f, 0.00003f, 0.00001f, 0.00000f,
    0.00000f, // roughness 0.25
    0.00000f, 0.02865f, 0.05216f, 0.07069f, 0.08449f, 0.09389f, 0.09933f, 0.10126f,
    0.10021f, 0.09672f, 0.09131f, 0.08451f, 0.07680f, 0.06861f, 0.06029f, 0.05217f,
    0.04445f, 0.03731f, 0.03083f, 0.02507f, 0.02004f, 0.01571f, 0.01204f, 0.00899f,
    0.00651f, 0.00454f, 0.00301f, 0.00188f, 0.00107f, 0.00054f, 0.00022f, 0.00006f,
    0.00000f, // roughness 0.3125
    0.00000f, 0.02910f, 0.05393f, 0.07457f, 0.09115f, 0.10386f, 0.11293f, 0.11864f,
    0.12129f, 0.12122f, 0.11880f, 0.11440f, 0.10839f, 0.10116f, 0.09306f, 0.08442f,
    0.07555f, 0.06671f, 0.05812f, 0.04995f, 0.04232f, 0.03532f, 0.02899f, 0.02334f,
    0.01838f, 0.01408f, 0.01043f, 0.00739f, 0.00492f, 0.00301f, 0.00160f, 0.00065f,
    0.00010f, // roughness 0.375
    0.00000f, 0.02942f, 0.05520f, 0.07739f, 0.09606f, 0.11131f, 0.12327f, 0.13211f,
    0.13800f, 0.14117f, 0.14183f, 0.14024f, 0.13668f, 0.13141f, 0.12472f, 0.11691f,
    0.10825f, 0.09904f, 0.08952f, 0.07993f, 0.07048f, 0.06133f, 0.05262f, 0.04446f,
    0.03694f, 0.03007f, 0.02386f, 0.01831f, 0.01344f, 0.00926f, 0.00576f, 0.00296f,
    0.00087f, // roughness 0.4375
    0.00000f, 0.02967f, 0.05617f, 0.07955f, 0.09983f, 0.11707f, 0.13136f, 0.14278f,
    0.15144f, 0.15747f, 0.16100f, 0.16221f, 0.16127f, 0.15836f, 0.15371f, 0.14752f,
    0.14002f, 0.13146f, 0.12207f, 0.11209f, 0.10176f, 0.09127f, 0.08082f, 0.07063f,
    0.06090f, 0.05169f, 0.04300f, 0.03488f, 0.02734f, 0.02042f, 0.01415f, 0.00857f,
    0.00373f, // roughness 0.5
    0.00000f, 0.02986f, 0.05694f, 0.08125f, 0.10281f, 0.12166f, 0.13784f, 0.15140f,
    0.16240f, 0.17092f, 0.17703f, 0.18083f, 0.18244f, 0.18198f, 0.17958f, 0.17539f,
    0.16958f, 0.16234f, 0.15384f, 0.14429f, 0.13389f, 0.12286f, 0.11140f, 0.09983f,
    0.08848f, 0.07744f, 0.06671f, 0.05632f, 0.04630f, 0.03668f, 0.02747f, 0.01872f,
    0.01044f, // roughness 0.5625
    0.00000f, 0.03001f, 0.05755f, 0.08262f, 0.10523f, 0.12540f, 0.14315f, 0.15850f,
    0.17148f, 0.18214f, 0.19052f, 0.19666f, 0.20064f, 0.20252f, 0.20238f, 0.20032f,
    0.19644f, 0.19086f, 0.18372f, 0.17514f, 0.16530f, 0.15436f, 0.14257f, 0.13027f,
    0.11795f, 0.10570f, 0.09353f, 0.08144f, 0.06944f, 0.05754f, 0.04573f, 0.03403f,
    0.02242f, // roughness 0.625
    0.00000f, 0.03014f, 0.05805f, 0.08375f, 0.10723f, 0.12849f, 0.14755f, 0.16441f,
    0.17909f, 0.19160f, 0.20196f, 0.21018f, 0.21630f, 0.22035f, 0.22237f, 0.22240f,
    0.22050f, 0.21673f, 0.21116f, 0.20388f, 0.19499f, 0.18464f, 0.17304f, 0.16060f,
    0.14793f, 0.13511f, 0.12213f, 0.10898f, 0.09566f, 0.08215f, 0.06843f, 0.05446f,
    0.04023f, // roughness 0.6875
    0.00000f, 0.03024f, 0.05847f, 0.08469f, 0.10890f, 0.13108f, 0.15125f, 0.16940f,
    0.18553f, 0.19964f, 0.21172f, 0.22178f, 0.22982f, 0.23584f, 0.23985f, 0.24186f,
    0.24188f, 0.23992f, 0.23600f, 0.23016f, 0.22247f, 0.21303f, 0.20203f, 0.18994f,
    0.17743f, 0.16459f, 0.15141f, 0.13787f, 0.12393f, 0.10958f, 0.09477f, 0.07949f,
    0.06369f, // roughness 0.75
    0.00000f, 0.03033f, 0.05883f, 0.08549f, 0.11031f, 0.13328f, 0.15440f, 0.17365f,
    0.19102f, 0.20651f, 0.22010f, 0.23178f, 0.24152f, 0.24931f, 0.25513f, 0.25896f,
    0.26078f, 0.26055f, 0.25826f, 0.25392f, 0.24754f, 0.23922f, 0.22913f, 0.21775f,
    0.20583f, 0.19346f, 0.18061f, 0.16725f, 0.15337f, 0.13893f, 0.12391f, 0.10828f,
    0.09201f, // roughness 0.8125
    0.00000f, 0.03041f, 0.05913f, 0.08617f, 0.11152f, 0.13516f, 0.15709f, 0.17729f,
    0.19574f, 0.21244f, 0.22734f, 0.24043f, 0.25168f, 0.26104f, 0.26849f, 0.27397f,
    0.27743f, 0.27882f, 0.27809f, 0.27522f, 0.27022f, 0.26314f, 0.25417f, 0.24379f,
    0.23279f, 0.22126f, 0.20918f, 0.19653f, 0.18330f, 0.16945f, 0.15499f, 0.13988f,
    0.12414f, // roughness 0.875
    0.00000f, 0.03047f, 0.05940f, 0.08676f, 0.11256f, 0.13678f, 0.15941f, 0.18043f,
    0.19983f, 0.21756f, 0.23362f, 0.24795f, 0.26053f, 0.27129f, 0.28018f, 0.28714f,
    0.29209f, 0.29496f, 0.29570f, 0.29425f, 0.29063f, 0.28488f, 0.27717f, 0.26799f,
    0.25815f, 0.24777f, 0.23682f, 0.22530f, 0.21319f, 0.20050f, 0.18723f, 0.17337f,
    0.15895f, // roughness 0.9375
    0.00000f, 0.03053f, 0.05962f, 0.08727f, 0.11346f, 0.13818f, 0.16142f, 0.18316f,
    0.20337f, 0.22203f, 0.23909f, 0.25452f, 0.26826f, 0.28025f, 0.29042f, 0.29869f,
    0.30498f, 0.30921f, 0.31131f, 0.31123f, 0.30897f, 0.30457f, 0.29822f, 0.29039f,
    0.28191f, 0.27290f, 0.26336f, 0.25328f, 0.24268f, 0.23157f, 0.21997f, 0.20789f,
    0.19536f, // roughness 1
};
} // namespace detail

// Albedo of the sheen lobe for the view cosine mu and the roughness; both are
// clamped to [0, 1] (NaN counts as 0), as the lobe clamps its roughness.
inline float SheenAlbedo(float mu, float roughness) noexcept {
    using namespace detail;
    const float x = (mu > 0.0f ? std::min(mu, 1.0f) : 0.0f) * (kSheenAlbedoCosines - 1);
    const float y = (roughness > 0.0f ? std::min(roughness, 1.0f) : 0.0f) * (kSheenAlbedoRoughnesses - 1);
    const int i = std::min(static_cast<int>(x), kSheenAlbedoCosines - 2);
    const int j = std::min(static_cast<int>(y), kSheenAlbedoRoughnesses - 2);
    const float fx = x - static_cast<float>(i), fy = y - static_cast<float>(j);
    const float *row0 = kSheenAlbedo + j * kSheenAlbedoCosines + i;
    const float *row1 = row0 + kSheenAlbedoCosines;
    const float a = row0[0] + fx * (row0[1] - row0[0]);
    const float b = row1[0] + fx * (row1[1] - row1[0]);
    return a + fy * (b - a);
}

} // namespace orvane::bsdf

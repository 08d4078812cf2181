// IES photometric files, as a light with a profile reads them: the profile,
// then the angular map the light samples and evaluations at angles a
// sampler can produce (any direction, including the poles and the seam).
#include "fuzz/FuzzTarget.h"

#include "Scene/Textures/IESProfile.h"

#include <cmath>

namespace orvane::fuzz {

bool FuzzOne(const uint8_t *data, size_t size) {
    const std::string path = WriteInputFile("profile.ies", data, size);
    const IESProfile profile = ParseIESFile(path);
    if (profile.verticalAngles.empty()) {
        FUZZ_CHECK(profile.horizontalAngles.empty() && profile.candela.empty());
        return false;
    }
    FUZZ_CHECK(profile.candela.size() == profile.horizontalAngles.size());
    for (const auto &row : profile.candela) FUZZ_CHECK(row.size() == profile.verticalAngles.size());
    const std::vector<float> map = GenerateIESTexture(profile, 32, 16);
    FUZZ_CHECK(map.size() == 32u * 16u);
    for (float h : {-720.0f, -90.0f, 0.0f, 45.0f, 180.0f, 359.9f, 360.0f, 1e9f})
        for (float v : {-10.0f, 0.0f, 90.0f, 180.0f, 200.0f}) (void)profile.Evaluate(h, v);
    return true;
}

} // namespace orvane::fuzz

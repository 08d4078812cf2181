#include "Scene/Textures/IESProfile.h"

#include "Internal/Logger.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

namespace orvane {

namespace {

// Photometric tables have at most a few hundred angles per axis; anything
// far beyond that is a damaged file, not a profile to allocate for.
constexpr int kMaxAngles = 100000;
constexpr long long kMaxTableValues = 10000000;

// Index i of the bracket [a[i], a[i1]] holding x and the fraction within it
// (not clamped: values past the last angle extrapolate).
void Bracket(const std::vector<float> &a, float x, size_t &i, size_t &i1, float &t) noexcept {
    const size_t n = a.size();
    i = n >= 2u ? n - 2u : 0u;
    for (size_t k = 0; k + 1u < n; ++k)
        if (a[k + 1u] >= x) {
            i = k;
            break;
        }
    i1 = std::min(i + 1u, n - 1u);
    // Equal neighbouring angles would divide by zero; the bracket then has
    // one value.
    const float span = a[i1] - a[i];
    t = (i == i1 || span == 0.0f) ? 0.0f : (x - a[i]) / span;
}

float Lerp(float x, float y, float t) noexcept { return x + (y - x) * t; }

} // namespace

float IESProfile::Evaluate(float h, float v) const noexcept {
    if (verticalAngles.empty() || horizontalAngles.empty()) return 0.0f;
    v = std::min(v, verticalAngles.back());
    v = std::max(verticalAngles.front(), v);
    const float last = horizontalAngles.back();
    if (last > 0.0f) {
        h = std::fmod(h, 360.0f);
        if (h < 0.0f) h += 360.0f;
        if (last <= 180.0f && h > last) h = h <= 360.0f - last ? last : 360.0f - h;
    }
    size_t i, i1, j, j1;
    float th, tv;
    Bracket(horizontalAngles, h, i, i1, th);
    Bracket(verticalAngles, v, j, j1, tv);
    const float a = Lerp(candela[i][j], candela[i][j1], tv);
    const float b = Lerp(candela[i1][j], candela[i1][j1], tv);
    return Lerp(a, b, th);
}

namespace {

// The profile the text of `in` holds; `path` names it in the warnings.
IESProfile ParseIES(std::istream &in, const std::string &path) {
    std::string line;
    bool found = false;
    while (std::getline(in, line)) {
        if (line.size() < 5u || line.find("TILT=") == std::string::npos) continue;
        found = true;
        if (line.size() >= 12u && line.find("TILT=INCLUDE") != std::string::npos) {
            std::string skipped;
            std::getline(in, skipped); // lamp-to-luminaire geometry
            long long n = 0;
            in >> n;
            if (!in || n < 0 || n > kMaxAngles) return {};
            double ignored;
            for (long long k = 0; k < 2 * n; ++k) in >> ignored;
        }
        break;
    }
    if (!found) return {};

    int lamps = 0, nV = 0, nH = 0, photometricType = 0, units = 0;
    double lumens = 0.0, multiplier = 0.0, width = 0.0, length = 0.0, height = 0.0;
    double ballast = 0.0, ballastLamp = 0.0, watts = 0.0;
    in >> lamps >> lumens >> multiplier >> nV >> nH >> photometricType >> units >> width >> length >> height >>
        ballast >> ballastLamp >> watts;
    if (!in || nV <= 0 || nH <= 0 || nV > kMaxAngles || nH > kMaxAngles ||
        static_cast<long long>(nV) * nH > kMaxTableValues) {
        logger::warning("IES file '{}' has no usable photometric table", path);
        return {};
    }

    IESProfile profile;
    profile.verticalAngles.resize(static_cast<size_t>(nV));
    profile.horizontalAngles.resize(static_cast<size_t>(nH));
    for (float &a : profile.verticalAngles) in >> a;
    for (float &a : profile.horizontalAngles) in >> a;
    const float scale = static_cast<float>(ballast * multiplier);
    profile.candela.assign(static_cast<size_t>(nH), std::vector<float>(static_cast<size_t>(nV)));
    for (auto &row : profile.candela)
        for (float &c : row) {
            float value = 0.0f;
            in >> value;
            c = scale * value;
            profile.maximum = std::max(profile.maximum, c);
        }
    if (!in) {
        logger::warning("IES file '{}' ends inside its photometric table", path);
        return {};
    }
    return profile;
}

} // namespace

IESProfile ParseIESFile(const std::string &path) {
    std::ifstream in{path};
    if (!in) return {};
    return ParseIES(in, path);
}

IESProfile ParseIESText(const std::string &text, const std::string &path) {
    std::istringstream in{text};
    return ParseIES(in, path);
}

std::vector<float> GenerateIESTexture(const IESProfile &profile, uint32_t width, uint32_t height) {
    std::vector<float> texels(static_cast<size_t>(width) * height, 0.0f);
    if (!(profile.maximum > 0.0f) || profile.verticalAngles.empty() || profile.horizontalAngles.empty())
        return texels;
    for (uint32_t i = 0; i < height; ++i) {
        const float v = ((static_cast<float>(i) + 0.5f) / static_cast<float>(height)) * 180.0f;
        for (uint32_t j = 0; j < width; ++j) {
            const float h = ((static_cast<float>(j) + 0.5f) / static_cast<float>(width)) * 360.0f;
            // Past the last horizontal angle the profile extrapolates and can
            // turn negative: a light cannot emit less than nothing.
            texels[static_cast<size_t>(i) * width + j] = std::max(0.0f, profile.Evaluate(h, v) / profile.maximum);
        }
    }
    return texels;
}

float IESSphereMean(const IESProfile &profile) {
    const std::vector<float> texels = GenerateIESTexture(profile, kIESTextureWidth, kIESTextureHeight);
    // Each row's texels cover the same band of solid angle, in proportion to
    // sin(theta) at its centre; weighing by those same numbers makes a
    // constant map's mean exactly that constant.
    double sum = 0.0, weights = 0.0;
    for (uint32_t i = 0; i < kIESTextureHeight; ++i) {
        const double theta = (i + 0.5) / kIESTextureHeight * 3.14159265358979323846;
        const double w = std::sin(theta);
        double row = 0.0;
        for (uint32_t j = 0; j < kIESTextureWidth; ++j) row += texels[size_t{i} * kIESTextureWidth + j];
        sum += w * row;
        weights += w * kIESTextureWidth;
    }
    return static_cast<float>(sum / weights);
}

} // namespace orvane

// Writes the anisotropic albedo tables of the reflection lobe (the core's
// src/Integrator/Internal/BSDF/MicrofacetAnisotropicAlbedoTables.h;
// MicrofacetAnisotropicAlbedo.h reads them): the excess of the white
// anisotropic lobe's single-scattering albedo, averaged over the view's
// azimuth, over the isotropic lobe's of the same roughness, from the lobe's
// own sampler and terms (MicrofacetDistribution.h):
//   kAnisotropicAlbedoExcess         8 (grain k / 8 for k = 1 to 8, anisotropy
//                                    0.999 k / 8) by 33 (roughness j / 32) by
//                                    33 (view cosine i / 32)
//   kAnisotropicAverageAlbedoExcess  8 by 33, 2 int E mu dmu of the excess
//                                    interpolated linearly in the cosine
// Each entry is the difference of two means of 64 x 64 x 64 stratified
// samples (the view's azimuth and the sampler's two numbers; view cosines
// below 1e-4 taken as 1e-4). Deterministic (stratum centres).
// Usage:
//   orvane_generate_anisotropic_albedo_tables <MicrofacetAnisotropicAlbedoTables.h>

#include "Integrator/Internal/BSDF/MicrofacetDistribution.h"
#include "common/GeneratedFile.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace orvane;
using namespace orvane::bsdf;
using compute::float2;
using compute::float3;

constexpr int kCosines = 33, kRoughnesses = 33, kGrains = 8, kStrata = 64;

// The white lobe's single-scattering albedo at view cosine mu, its view
// azimuth averaged, for the widths ax, ay.
double Albedo(float mu, float ax, float ay) {
    mu = std::max(mu, 1e-4f);
    const float st = std::sqrt(std::max(0.0f, 1.0f - mu * mu));
    double sum = 0.0;
    for (int p = 0; p < kStrata; ++p) {
        const float phi = 6.2831853f * (static_cast<float>(p) + 0.5f) / kStrata;
        const float3 wo{st * std::cos(phi), st * std::sin(phi), mu};
        for (int i = 0; i < kStrata; ++i)
            for (int j = 0; j < kStrata; ++j) {
                const float2 u{(static_cast<float>(i) + 0.5f) / kStrata, (static_cast<float>(j) + 0.5f) / kStrata};
                const float3 m = SampleVNDFTrowbridgeReitz(wo, u, ax, ay);
                const float3 wi = -wo - 2.0f * compute::dot(m, -wo) * m;
                if (!(wi.z > 0.0f)) continue;
                const float3 h = compute::normalize(wi + wo);
                const float D = D_Microfacet_GGX(h, ax, ay);
                const float G = G_Microfacet(ax, ay, wo, wi);
                const float pdf = PdfVTrowbridgeReitz(wo, wi, ax, ay, D);
                if (!(pdf > 0.0f)) continue;
                sum += D * G / (4.0f * wi.z * wo.z) * wi.z / pdf;
            }
    }
    return sum / (static_cast<double>(kStrata) * kStrata * kStrata);
}

// 2 int f mu dmu of the piecewise-linear interpolant of one row.
double AverageOf(const float *row) {
    const double h = 1.0 / (kCosines - 1);
    double s = 0.0;
    for (int i = 0; i + 1 < kCosines; ++i) {
        const double f0 = row[i], f1 = row[i + 1], m0 = i * h, m1 = (i + 1) * h;
        s += f0 * (m1 * m1 - m0 * m0) / 2.0 +
             (f1 - f0) / h * ((m1 * m1 * m1 - m0 * m0 * m0) / 3.0 - m0 * (m1 * m1 - m0 * m0) / 2.0);
    }
    return 2.0 * s;
}

std::string Entry(double v, int digits) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*ff", digits, v);
    std::string s = text;
    if (s.rfind("-0.", 0) == 0 && s.find_first_not_of("-0.f") == std::string::npos) s.erase(0, 1);
    return s;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <MicrofacetAnisotropicAlbedoTables.h>\n", argv[0]);
        return 2;
    }
    std::vector<float> excess(static_cast<size_t>(kGrains) * kRoughnesses * kCosines, 0.0f);
    std::atomic<int> next{0};
    std::vector<std::thread> workers;
    const unsigned n = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned t = 0; t < n; ++t)
        workers.emplace_back([&] {
            for (int row; (row = next++) < kGrains * kRoughnesses;) {
                const int k = row / kRoughnesses, j = row % kRoughnesses;
                if (j == 0) continue;
                const float r = static_cast<float>(j) / (kRoughnesses - 1);
                const float a = kMaxAnisotropy * static_cast<float>(k + 1) / kGrains;
                const float ax = r * r * std::sqrt(2.0f / (1.0f + (1.0f - a) * (1.0f - a))), ay = (1.0f - a) * ax;
                for (int i = 0; i < kCosines; ++i) {
                    const float mu = static_cast<float>(i) / (kCosines - 1);
                    excess[static_cast<size_t>(row) * kCosines + i] =
                        static_cast<float>(Albedo(mu, ax, ay) - Albedo(mu, r * r, r * r));
                }
            }
        });
    for (std::thread &w : workers) w.join();

    return orvane::tools::WriteGeneratedFile(argv[1], [&](std::ofstream &f) {
        f << "#pragma once\n"
             "// Generated by tools/microfacet_albedo/GenerateAnisotropicAlbedoTables.cpp; read by\n"
             "// MicrofacetAnisotropicAlbedo.h, which says what the tables hold.\n\n"
             "namespace orvane::bsdf::detail {\n\n"
             "inline constexpr int kAnisotropicAlbedoCosines = 33;\n"
             "inline constexpr int kAnisotropicAlbedoRoughnesses = 33;\n"
             "inline constexpr int kAnisotropicAlbedoGrains = 8;\n"
             "// Grain k + 1 (of 8) in the k-th block of rows; row j of a block holds\n"
             "// roughness j / 32, column i view cosine i / 32.\n"
             "inline constexpr float kAnisotropicAlbedoExcess[kAnisotropicAlbedoGrains * "
             "kAnisotropicAlbedoRoughnesses *\n"
             "                                                kAnisotropicAlbedoCosines] = {\n";
        auto writeRow = [&](const std::vector<std::string> &entries, const std::string &comment) {
            for (size_t s = 0; s < entries.size(); s += 8) {
                f << "   ";
                for (size_t e = s; e < std::min(entries.size(), s + 8); ++e) f << " " << entries[e] << ",";
                if (s + 8 >= entries.size()) f << "  // " << comment;
                f << "\n";
            }
        };
        for (int row = 0; row < kGrains * kRoughnesses; ++row) {
            std::vector<std::string> entries;
            for (int i = 0; i < kCosines; ++i)
                entries.push_back(Entry(excess[static_cast<size_t>(row) * kCosines + i], 5));
            char comment[64];
            std::snprintf(comment, sizeof comment, "grain %d/8, roughness %.4f", row / kRoughnesses + 1,
                          static_cast<float>(row % kRoughnesses) / (kRoughnesses - 1));
            writeRow(entries, comment);
        }
        f << "};\n"
             "// The excess of Eavg at grain k + 1 (of 8) and roughness j / 32.\n"
             "inline constexpr float kAnisotropicAverageAlbedoExcess[kAnisotropicAlbedoGrains * "
             "kAnisotropicAlbedoRoughnesses] = {\n";
        for (int k = 0; k < kGrains; ++k) {
            std::vector<std::string> entries;
            for (int j = 0; j < kRoughnesses; ++j) {
                // The average of the excess as the table holds it (5 digits).
                float row[kCosines];
                for (int i = 0; i < kCosines; ++i)
                    row[i] = std::stof(Entry(excess[(static_cast<size_t>(k) * kRoughnesses + j) * kCosines + i], 5));
                entries.push_back(Entry(AverageOf(row), 6));
            }
            writeRow(entries, "grain " + std::to_string(k + 1) + "/8");
        }
        f << "};\n\n} // namespace orvane::bsdf::detail\n";
    });
}

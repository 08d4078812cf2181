#pragma once
// What a command-line host writes with post-processing on, checked from the
// files and the printed lines alone, for either host: the EXR keeps the
// beauty as rendered (bit for bit the run's without post-processing), the
// PNG shows the post-process stack's picture (another picture, upright, of
// twice the size with "upscale"), the line "mean pixel value (beauty, ...)"
// is the EXR's beauty's mean, and the line "mean pixel value (PNG: beauty
// after ..., ...)" lies within what the PNG's 8-bit codes allow its
// picture's mean to be. A stage the host cannot apply is said, naming it.

#include "examples/Support/ExrBeauty.h"
#include "Internal/Support/LogCapture.h"
#include "Support/PathBudget.h"
#include "Support/TestSeeds.h"

#include <orvane/compute/Vector.h>

#include <pixkit/Image.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace orvane::examples {

// A host's run in the test's process: its exit status and what it printed.
struct HostOutput {
    int status = -1;
    std::string out, err;
};
using HostRun = std::function<HostOutput(const std::vector<std::string> &args)>;

// The three numbers printed after "mean pixel value (<what>, linear RGB): ";
// NaN when no line says so.
inline std::array<double, 3> PrintedMean(const std::string &out, const std::string &what) {
    std::array<double, 3> mean;
    mean.fill(std::numeric_limits<double>::quiet_NaN());
    const std::string start = "mean pixel value (" + what + ", linear RGB): ";
    const size_t at = out.find(start);
    if (at == std::string::npos) return mean;
    std::istringstream line(out.substr(at + start.size()));
    line >> mean[0] >> mean[1] >> mean[2];
    return mean;
}

inline double SrgbDecode(double encoded) {
    return encoded <= 0.04045 ? encoded / 12.92 : std::pow((encoded + 0.055) / 1.055, 2.4);
}

struct PngPicture {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgb;
    // Per channel, the means over the pixels of the least and the greatest
    // linear value each code stands for: a code c is rounded from the sRGB
    // encoding of a value within [(c - 1/2) / 255, (c + 1/2) / 255], 0 from
    // any value up to its upper end (the pictures hold no negative values),
    // 255 from any from its lower end on.
    std::array<double, 3> low{}, high{};
};

inline PngPicture ReadPng(const std::string &path) {
    PngPicture picture;
    image::RawImageData png;
    bool compress = false;
    uint32_t channels = 0, bytes = 0;
    EXPECT_TRUE(image::LoadImage(path, compress, png, channels, bytes, 0)) << path;
    const size_t n = size_t{png.width} * png.height;
    if (png.fileChannels != 3 || channels < 3 || bytes != 1 || png.pixels.size() != n * channels) {
        ADD_FAILURE() << path << ": " << png.fileChannels << " channels in the file, " << channels << " of " << bytes
                      << " bytes read";
        return picture;
    }
    picture.width = png.width;
    picture.height = png.height;
    for (size_t i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c) {
            const int code = png.pixels[i * channels + c];
            picture.rgb.push_back(uint8_t(code));
            picture.low[c] += code == 0 ? 0.0 : SrgbDecode((code - 0.5) / 255.0);
            picture.high[c] += code == 255 ? std::numeric_limits<double>::infinity() : SrgbDecode((code + 0.5) / 255.0);
        }
    for (int c = 0; c < 3; ++c) {
        picture.low[c] /= double(n);
        picture.high[c] /= double(n);
    }
    return picture;
}

// The summed absolute difference of two pictures' codes of one size, the
// second read upside down when `flipped`.
inline double CodeDistance(const PngPicture &a, const PngPicture &b, bool flipped) {
    double sum = 0.0;
    for (uint32_t y = 0; y < a.height; ++y)
        for (size_t x = 0; x < size_t{a.width} * 3; ++x) {
            const uint32_t yb = flipped ? a.height - 1 - y : y;
            sum += std::abs(int(a.rgb[y * size_t{a.width} * 3 + x]) - int(b.rgb[yb * size_t{a.width} * 3 + x]));
        }
    return sum;
}

// Runs the host on `scene` (whose picture is dim enough that a quarter of
// its blur added keeps most of it below 1) at 32 x 32, once without
// post-processing and once for each row of stages, at one seed, into files
// beginning with `prefix`, and checks what the files and the lines say.
inline void ExpectPostProcessingInThePngAlone(const HostRun &run, const std::string &scene, const std::string &prefix) {
    const std::string seed = "seed=" + std::to_string(test::NextTestSeed());
    const std::string samples = std::to_string(test::DividedSamples(8));
    const auto render = [&](const std::string &name, std::vector<std::string> settings) {
        std::vector<std::string> args{scene, "--width", "32", "--height", "32", "--spp", samples, "--set", seed,
                                      "--out", prefix + name};
        for (const std::string &s : settings) args.insert(args.end(), {"--set", s});
        return run(args);
    };
    const HostOutput plain = render("plain", {});
    ASSERT_EQ(plain.status, 0) << plain.err;
    const std::vector<compute::float4> beauty = ReadBeautyPixels(prefix + "plain.exr");
    const PngPicture plainPng = ReadPng(prefix + "plain.png");
    ASSERT_EQ(beauty.size(), 32u * 32u);
    ASSERT_EQ(plainPng.width, 32u);
    std::array<double, 3> exrMean{};
    for (const compute::float4 &p : beauty)
        for (int c = 0; c < 3; ++c) exrMean[c] += double(p[c]) / double(beauty.size());
    const std::array<double, 3> plainMean = PrintedMean(plain.out, "beauty");
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(plainMean[c], exrMean[c], 5e-7) << "the EXR's beauty, channel " << c;
        EXPECT_LE(plainPng.low[c], exrMean[c]) << "the PNG shows the beauty, channel " << c;
        EXPECT_GE(plainPng.high[c], exrMean[c]) << "the PNG shows the beauty, channel " << c;
    }
    EXPECT_EQ(plain.out.find("PNG: beauty after"), std::string::npos) << plain.out;

    const struct {
        const char *what;
        std::vector<std::string> settings;
        const char *stages; // as the mean line names them; null: no post-processing
        uint32_t scale;
        bool meanMoves; // the PNG's picture's mean leaves the beauty's rounding interval
        const char *said; // on the host's error output or in the log
    } cases[] = {
        {"denoise", {"denoise=true"}, "denoise", 1, false, nullptr},
        {"bloom", {"bloom=true", "bloomThreshold=0", "bloomIntensity=0.25"}, "bloom", 1, true, nullptr},
        {"denoise and upscale", {"denoise=true", "upscale=true"}, "denoise and upscale", 2, false,
         "(the PNG 64 x 64, upscaled from the EXR's 32 x 32)"},
        {"upscale alone", {"upscale=true"}, nullptr, 1, false, "\"upscale\" doubles the denoised picture only"},
        {"a look-up table renderer.ini does not name", {"lut=true"}, "lut", 1, false,
         "\"lut\" is on, but renderer.ini names no look-up table"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        test::LogCapture log;
        const HostOutput processed = render("processed", c.settings);
        ASSERT_EQ(processed.status, 0) << processed.err;
        if (c.said) {
            EXPECT_NE((processed.err + log.Text()).find(c.said), std::string::npos) << processed.err << log.Text();
        }

        const std::vector<compute::float4> exr = ReadBeautyPixels(prefix + "processed.exr");
        ASSERT_EQ(exr.size(), beauty.size());
        for (size_t i = 0; i < exr.size(); ++i)
            for (int k = 0; k < 4; ++k) ASSERT_EQ(exr[i][k], beauty[i][k]) << "EXR pixel " << i;
        EXPECT_EQ(PrintedMean(processed.out, "beauty"), plainMean) << processed.out;

        const PngPicture png = ReadPng(prefix + "processed.png");
        ASSERT_EQ(png.width, 32u * c.scale);
        ASSERT_EQ(png.height, 32u * c.scale);
        if (!c.stages) {
            EXPECT_TRUE(png.rgb == plainPng.rgb) << "nothing post-processes the PNG";
            EXPECT_EQ(processed.out.find("PNG: beauty after"), std::string::npos) << processed.out;
            continue;
        }
        if (c.scale == 1u && c.said == nullptr) {
            EXPECT_TRUE(png.rgb != plainPng.rgb) << "the PNG is post-processed";
            EXPECT_LT(CodeDistance(png, plainPng, false), CodeDistance(png, plainPng, true)) << "upright";
        }
        const std::array<double, 3> mean = PrintedMean(processed.out, std::string("PNG: beauty after ") + c.stages);
        for (int k = 0; k < 3; ++k) {
            EXPECT_LE(png.low[k], mean[k] + 5e-7) << "channel " << k << "\n" << processed.out;
            EXPECT_GE(png.high[k], mean[k] - 5e-7) << "channel " << k << "\n" << processed.out;
            if (c.meanMoves) {
                EXPECT_TRUE(exrMean[k] < png.low[k] || exrMean[k] > png.high[k])
                    << "the PNG's picture is not the beauty, channel " << k;
            }
        }
    }
}

} // namespace orvane::examples

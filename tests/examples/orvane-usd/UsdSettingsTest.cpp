// The render settings orvane-usd takes reach the render or are refused,
// never ignored: "time", the frame time the host sets from the stage time
// it renders, is refused from the command line and from a settings file;
// "dataFormat" 16 writes the EXR in half floats, and a value that is
// neither 16 nor 32 is refused.

#include "UsdRenderJob.h"
#include "Internal/Support/TempFolder.h"
#include "examples/Support/TempPath.h"

#include "Support/ExrParts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace orvane::examples {
namespace {

// Each test writes a one-quad stage to a temporary file and hands it to RunHost, which runs the
// client's entry point inside the test process. The outcome is judged from outside: the exit
// status, the error text, and the EXR found or not found under the output prefix. Refused settings
// must leave no EXR, while accepted ones are checked channel by channel in the file written.
const char *const kQuadStage = "#usda 1.0\ndef Mesh \"quad\"\n{\n    int[] faceVertexCounts = [4]\n"
                               "    int[] faceVertexIndices = [0, 1, 2, 3]\n"
                               "    point3f[] points = [(-1, -1, 0), (1, -1, 0), (1, 1, 0), (-1, 1, 0)]\n}\n";

int RunHost(std::vector<std::string> args, const std::string &prefix, std::string &errors) {
    args.insert(args.begin(), "orvane-usd");
    args.insert(args.end(), {"--width", "8", "--height", "8", "--spp", "1", "--aovs", "depth", "--out", prefix});
    // The pointers refer to the strings in args, so they are collected only after both inserts; a
    // later insert could reallocate and leave them dangling.
    std::vector<const char *> argv;
    for (const std::string &a : args) argv.push_back(a.c_str());
    std::ostringstream out, err;
    const int status = UsdRenderMain(int(argv.size()), argv.data(), out, err);
    errors = err.str();
    return status;
}

TEST(UsdSettings, TheFrameTimeAndABadDataFormatAreRefused) {
    const std::string stage = TempPath("quad.usda");
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // client opens it.
    std::ofstream(stage) << kQuadStage;
    const std::string timeFile = TempPath("time.ini"), formatFile = TempPath("format.ini");
    std::ofstream(timeFile) << "depth=4\ntime=3\n";
    std::ofstream(formatFile) << "dataFormat=8\n";
    // Status 2 marks a rejected command line or setting; a stage that fails to open gives 1
    // (UsdRenderTest.cpp).
    const struct {
        std::vector<std::string> args;
        int status;
        const char *message;
    } cases[] = {
        {{stage, "--set", "time=100"}, 2, "--frame N or --frames A:B"},
        {{stage, "--settings", timeFile}, 2, "sets \"time\""},
        {{stage, "--set", "dataFormat=8"}, 2, "\"dataFormat\" takes 16"},
        {{stage, "--settings", formatFile}, 2, "\"dataFormat\" takes 16"},
    };
    for (const auto &c : cases) {
        const std::string prefix = TempPath("refused");
        std::string errors;
        EXPECT_EQ(RunHost(c.args, prefix, errors), c.status) << errors;
        EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
        EXPECT_FALSE(std::filesystem::exists(prefix + ".exr"));
    }
}

TEST(UsdSettings, DataFormat16WritesHalfFloats) {
    const std::string stage = TempPath("quad16.usda");
    std::ofstream(stage) << kQuadStage;
    for (const int bits : {16, 32}) {
        const std::string prefix = TempPath("format" + std::to_string(bits));
        std::string errors;
        // Reading the EXR below needs a finished run, so a failure ends the test here.
        ASSERT_EQ(RunHost({stage, "--set", "dataFormat=" + std::to_string(bits)}, prefix, errors), 0) << errors;
        const std::map<std::string, test::ExrPart> parts = test::ReadExrParts(prefix + ".exr");
        ASSERT_EQ(parts.size(), 2u) << "the beauty and the depth";
        // With 16 every channel, depth included, must be HALF; the run with 32 shows that the type
        // follows the setting.
        for (const auto &[name, part] : parts)
            for (const auto &[channel, type] : part.types)
                EXPECT_EQ(type, bits == 16 ? Imf::HALF : Imf::FLOAT) << bits << " " << channel;
    }
}

} // namespace
} // namespace orvane::examples

// orvane-render: argument parsing, the tone map and mean, progress, and whole
// runs in-process (error paths, and a render of the sample scene with an
// integrator of known values).
#include "ImageOutput.h"
#include "Progress.h"
#include "RenderJob.h"
#include "RenderOptions.h"

#include "CornellBoxScene.h"
#include "Integrator/Internal/CameraModel/AreaRestirThinLensCamera.h"
#include "Integrator/Internal/IntegratorImpl.h"
#include "Integrator/Internal/Integrators/AurenRT/AurenIntegrator.h"
#include "Integrator/Internal/Integrators/Separable/SeparableIntegrator.h"
#include "Integrator/Internal/LightSampler/LightBVHRISSampler.h"
#include "Integrator/Internal/LightSampler/LightBVHSampler.h"
#include "Integrator/Internal/LightSampler/LightUniformSampler.h"
#include "Internal/Support/LogCapture.h"
#include "Internal/Support/TempFolder.h"
#include "RenderCore/BuildResult.h"
#include "RenderCore/Internal/DeviceBuild/MeshUpload.h"
#include "RenderCore/RenderCore.h"
#include "Scene/Files/DataStream.h"
#include "Scene/Files/SceneDescription.h"
#include "Scene/Light.h"
#include "Scene/Mesh.h"
#include "Scene/Scene.h"
#include "RenderCore/Support/KnownValueIntegrator.h"
#include "examples/Support/ExrBeauty.h"
#include "examples/Support/PostProcessedOutputs.h"

#include <orvane/compute/Tasks.h>

#include <pixkit/Image.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iomanip>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

namespace orvane::examples {
namespace {

// Puts the program's name in front, where a process finds it, so the parser starts at the second
// entry. `args` comes by value, so the caller's table stays as it was. The vector ends without a
// null pointer, unlike a real argv, so the count passed here is what bounds it.
RenderOptions Parse(std::vector<const char *> args) {
    args.insert(args.begin(), "orvane-render");
    return ParseRenderOptions(static_cast<int>(args.size()), args.data());
}

// Reads the defaults from a command line with just a scene, then gives the options values that
// differ from those defaults, so an option that was parsed but dropped would show.
TEST(RenderOptions, ParsesEveryOption) {
    const RenderOptions defaults = Parse({"scene.kss"});
    EXPECT_EQ(defaults.scenePath, "scene.kss");
    EXPECT_EQ(defaults.integrator, 0);
    EXPECT_EQ(defaults.samples, 16u);
    EXPECT_EQ(defaults.width, 512u);
    EXPECT_EQ(defaults.height, 512u);
    EXPECT_FALSE(defaults.depth);
    // Without --out the prefix comes from the scene's file name, less its folders and its
    // extension: "some/dir/cornell_box.kss" gives "cornell_box", so the images land in the current
    // folder.
    EXPECT_EQ(OutputPrefix(defaults), "scene");
    EXPECT_EQ(OutputPrefix(Parse({"some/dir/cornell_box.kss"})), "cornell_box");

    // Mixes "--name value" with "--name=value" and puts the scene between options: neither the
    // form nor the position may matter.
    const RenderOptions all = Parse({"--integrator", "3", "--spp=64", "--width", "320", "--height=200", "a.kss",
                                     "--depth", "16", "--out", "out/x", "--aovs", "beauty,albedo,depth"});
    EXPECT_EQ(all.scenePath, "a.kss");
    EXPECT_EQ(all.integrator, 3);
    EXPECT_EQ(all.samples, 64u);
    EXPECT_EQ(all.width, 320u);
    EXPECT_EQ(all.height, 200u);
    EXPECT_EQ(all.depth, 16);
    EXPECT_EQ(OutputPrefix(all), "out/x");
    // Three names go in and two come out: "beauty" is accepted but dropped from the list, and the
    // others keep their order.
    EXPECT_EQ(all.aovs, (std::vector<std::string>{"albedo", "depth"}));
    // An empty list is a valid request for no AOVs. An empty name between two commas is an error,
    // as the next test checks.
    EXPECT_TRUE(Parse({"a.kss", "--aovs="}).aovs.empty());
    // Help needs no scene: the same line without --help would be refused with "no scene".
    EXPECT_TRUE(Parse({"--help"}).help);

    EXPECT_EQ(defaults.threads, 0) << "one per processor the process may run on";
    EXPECT_EQ(defaults.verbosity, RenderOptions::Verbosity::Normal);
    // The settings file stands between two --set options, so the list can show whether both kinds
    // share one order.
    const RenderOptions more = Parse({"a.kss", "--threads", "2", "--set", "lightSamplerType=1", "--settings", "s.ini",
                                      "--set=adaptiveSampling=true", "--verbose"});
    EXPECT_EQ(more.threads, 2);
    EXPECT_EQ(more.verbosity, RenderOptions::Verbosity::Verbose);
    // An ASSERT, as the lines below index the list. A setting from --set fills `key` and `value`,
    // one from --settings fills `file`; the file is not opened here, since no "s.ini" is written
    // for this test.
    ASSERT_EQ(more.settings.size(), 3u) << "kept in command-line order";
    EXPECT_EQ(more.settings[0].key, "lightSamplerType");
    EXPECT_EQ(more.settings[0].value, "1");
    EXPECT_EQ(more.settings[1].file, "s.ini");
    EXPECT_EQ(more.settings[2].key, "adaptiveSampling");
    EXPECT_EQ(more.settings[2].value, "true");
    EXPECT_EQ(Parse({"a.kss", "--quiet"}).verbosity, RenderOptions::Verbosity::Quiet);
    // The same verbosity twice is accepted; two different ones, such as --quiet with --debug, are
    // refused in the next test.
    EXPECT_EQ(Parse({"a.kss", "--debug", "--debug"}).verbosity, RenderOptions::Verbosity::Debug);
    EXPECT_EQ(Parse({"a.kss", "--set", "CameraType=Progressive"}).settings[0].value, "Progressive");
    // The pixel filter's widths, from a point to the widest.
    for (const char *width : {"filterSizeFloat=0", "filterSizeFloat=-0", "filterSizeFloat=1e-6", "filterSizeFloat=1000"})
        EXPECT_NO_THROW(Parse({"a.kss", "--set", width})) << width;
}

// Passes when the parser throws UsageError with a text that contains the case's message. The
// messages are fragments, so the wording around them may change, but the part that tells one
// mistake from another may not.
TEST(RenderOptions, RefusesBadCommandLines) {
    // Neighbouring rows separate similar mistakes: "0" samples is a whole number out of range,
    // "-4" and "+4" are not taken as whole numbers, and integrator 2 lies inside the range of
    // numbers but is refused with another message than 5, which lies outside it.
    const struct {
        std::vector<const char *> args;
        const char *message;
    } cases[] = {
        {{}, "no scene"},
        {{"a.kss", "b.kss"}, "more than one scene"},
        {{"a.kss", "--fast"}, "unknown option"},
        {{"a.kss", "-x"}, "unknown option"},
        {{"a.kss", "--spp"}, "needs a value"},
        {{"a.kss", "--spp", "0"}, "between 1"},
        {{"a.kss", "--spp", "-4"}, "whole number"},
        {{"a.kss", "--spp", "+4"}, "whole number"},
        {{"a.kss", "--spp", "12x"}, "whole number"},
        {{"a.kss", "--spp", "99999999999999999999"}, "between"},
        {{"a.kss", "--width", "20000"}, "between"},
        {{"a.kss", "--height", ""}, "whole number"},
        {{"a.kss", "--depth", "1025"}, "between"},
        {{"a.kss", "--integrator", "2"}, "--integrator"},
        {{"a.kss", "--integrator", "5"}, "between"},
        {{"a.kss", "--out="}, "non-empty"},
        {{"a.kss", "--aovs", "albedo,,depth"}, "empty name"},
        {{"a.kss", "--aovs", "normals,Depth,albedo"},
         "--aovs: unknown AOV \"normals\" (did you mean \"normal\"?); unknown AOV \"Depth\" (did you mean \"depth\"?)"},
        {{"a.kss", "--aovs=difuse_i_*"}, "(did you mean \"diffuse_i_*\""},
        {{"a.kss", "--threads", "0"}, "--threads must be at least 1, not 0"},
        {{"a.kss", "--threads", "-2"}, "--threads must be at least 1, not -2"},
        {{"a.kss", "--threads", "two"}, "whole number"},
        {{"a.kss", "--set", "depth"}, "--set expects key=value"},
        {{"a.kss", "--set", "=3"}, "--set expects key=value"},
        {{"a.kss", "--set", "lightSamplr=1"},
         "unknown render setting \"lightSamplr\" (did you mean \"lightSamplerType\"?)"},
        {{"a.kss", "--set", "noSuchThing=1"}, "unknown render setting \"noSuchThing\""},
        {{"a.kss", "--set", "depth=deep"}, "render setting \"depth\" takes a whole number, not \"deep\""},
        {{"a.kss", "--set", "depth=2.5"}, "takes a whole number"},
        {{"a.kss", "--set", "adaptiveSampling=yes"}, "\"adaptiveSampling\" takes true or false"},
        {{"a.kss", "--set", "glossyFilter=soft"}, "\"glossyFilter\" takes a number"},
        {{"a.kss", "--set", "glossyFilter=inf"}, "takes a number"},
        {{"a.kss", "--set", "lightSamplerType=9"}, "\"lightSamplerType\" must lie between 0 and 4, not 9"},
        {{"a.kss", "--set", "filterSizeFloat=-1"}, "\"filterSizeFloat\" must lie between 0 and 1000, not -1"},
        {{"a.kss", "--set", "filterSizeFloat=1e30"}, "\"filterSizeFloat\" must lie between 0 and 1000, not 1e30"},
        {{"a.kss", "--set", "filterSizeFloat=nan"},
         "\"filterSizeFloat\" takes a number between 0 and 1000, not \"nan\""},
        {{"a.kss", "--set", "filterSizeFloat=inf"}, "\"filterSizeFloat\" takes a number between 0 and 1000"},
        {{"a.kss", "--set", "dataFormat=8"}, "--set: render setting \"dataFormat\" takes 16 (the EXR in half floats)"},
        {{"a.kss", "--set", "CameraType=Fisheye"}, "\"CameraType\" takes one of ThinLens, Progressive"},
        {{"a.kss", "--set", "SubsurfaceWalker="}, "takes one of Uniform, Guided"},
        {{"a.kss", "--settings="}, "--settings needs a file"},
        {{"a.kss", "--quiet", "--debug"}, "exclude each other"},
        {{"a.kss", "--accept-partial=yes"}, "takes no value"},
        {{"a.kss", "--verbose=1"}, "takes no value"},
    };
    for (const auto &c : cases) {
        // Reaching the line after Parse means that the bad command line was accepted. An exception
        // of another type is not caught here, and googletest reports it as a failure of the test.
        try {
            Parse(c.args);
            // The empty case is handled apart because back() on an empty vector is undefined.
            ADD_FAILURE() << "accepted: " << (c.args.empty() ? "(nothing)" : c.args.back());
        } catch (const UsageError &e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

// Every AOV the help lists, and the light-path rule forms it gives, is taken
// by --aovs as the help writes it.
TEST(RenderOptions, TakesEveryAOVTheHelpLists) {
    // Takes the names from the help text itself, so an AOV added to the help but unknown to the
    // parser fails here without a change to this test.
    const std::string help = RenderUsage();
    const size_t start = help.find("\nAOVs (--aovs");
    const size_t end = help.find("\n  and every light-path rule", start);
    // Both positions must be known before substr below: with npos as its start it would throw, and
    // the reason for the failure would be lost.
    ASSERT_NE(start, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    // The end of the heading's line. The cut text therefore begins with a line feed, and the first
    // line read is empty and skipped by the length check below.
    const size_t list = help.find('\n', start + 1);
    std::istringstream lines(help.substr(list, end - list));
    std::string line, listed;
    while (std::getline(lines, line)) {
        // An entry is indented by exactly two spaces; a third space marks the continuation of a
        // description. The length is tested first so that the three indexes are valid.
        if (line.size() < 3 || line[0] != ' ' || line[1] != ' ' || line[2] == ' ') continue;
        // The name runs from column 2 to the next space: in "  albedo  text" that space is at 8,
        // so 8 - 2 = 6 characters are taken. Without a following space the count is huge and
        // substr stops at the end of the line.
        std::string name = line.substr(2, line.find(' ', 2) - 2);
        // The help writes a placeholder for the number, and --aovs needs a real one; 7 is just an
        // example.
        if (name == "debug_N") name = "debug_7";
        listed += (listed.empty() ? "" : ",") + name;
    }
    // Guards the loop above: had it collected nothing, the parse below would prove little. The
    // commas on both sides make the match a whole name, so "normal" is not found inside a longer
    // one.
    for (const char *name : {"normal", "crypto_mat", "diffuse_d_*", "background", "tangent"})
        EXPECT_NE(("," + listed + ",").find(std::string(",") + name + ","), std::string::npos) << name;
    // Adds forms that a plain list of names would not cover: two parts joined by "+", wildcards on
    // one side or both, a named last part and a suffix after "@".
    const std::string all = listed + ",diffuse+specular_i_*,*_*,specular_i_key,albedo_mse@2";
    try {
        Parse({"a.kss", "--aovs", all.c_str()});
    } catch (const UsageError &e) {
        ADD_FAILURE() << e.what();
    }
}

TEST(ImageOutput, ToneMapIsTheClampedSrgbCurve) {
    // Reference values of the sRGB transfer function (IEC 61966-2-1).
    EXPECT_FLOAT_EQ(SrgbEncode(0.0f), 0.0f);
    // The point where the curve's straight part meets its power part: 12.92 * 0.0031308 = 0.04045.
    // A wrong threshold or slope shows here first.
    EXPECT_NEAR(SrgbEncode(0.0031308f), 0.04045f, 1e-5f);
    EXPECT_NEAR(SrgbEncode(0.18f), 0.46135f, 1e-4f);
    EXPECT_NEAR(SrgbEncode(1.0f), 1.0f, 1e-6f);
    const float inf = std::numeric_limits<float>::infinity();
    // The code is rounded, not cut: 0.18 encodes to 0.46135, times 255 is 117.6, which gives 118.
    // Values outside 0 to 1 clamp, infinities included, and a NaN becomes 0, since converting it
    // to an integer would be undefined.
    const struct {
        float linear;
        int code;
    } cases[] = {{0.0f, 0}, {-1.0f, 0}, {0.001f, 3}, {0.18f, 118}, {0.5f, 188}, {1.0f, 255}, {17.0f, 255},
                 {inf, 255}, {-inf, 0}, {std::nanf(""), 0}};
    for (const auto &c : cases) EXPECT_EQ(ToneMapChannel(c.linear), c.code) << c.linear;
    // Two pixels of four floats become six bytes. The first alpha, 0.25, would show as an extra
    // byte if it were kept, and the channels differ so that a swap would show.
    const std::vector<uint8_t> rgb = ToneMap({{0.5f, 0.0f, 2.0f, 0.25f}, {1.0f, 0.18f, 0.0f, 1.0f}});
    EXPECT_EQ(rgb, (std::vector<uint8_t>{188, 0, 255, 255, 118, 0})) << "alpha dropped, order kept";
}

TEST(ImageOutput, MeanCountsEveryPixel) {
    // Red is (1 + 3 + 2) / 3 = 2, green (2 + 0 + 1) / 3 = 1 and blue (3 + 1 + 2) / 3 = 2. The
    // alpha of 9 would stand out if it slipped into a channel.
    const PixelMean m = MeanPixelValue({{1.0f, 2.0f, 3.0f, 9.0f}, {3.0f, 0.0f, 1.0f, 9.0f}, {2.0f, 1.0f, 2.0f, 9.0f}});
    EXPECT_DOUBLE_EQ(m.rgb[0], 2.0);
    EXPECT_DOUBLE_EQ(m.rgb[1], 1.0);
    EXPECT_DOUBLE_EQ(m.rgb[2], 2.0);
    EXPECT_EQ(m.nonFinitePixels, 0u);
    // The count is of pixels that hold a non-finite channel. Such a pixel still goes into the sum,
    // so its NaN reaches the mean of that channel.
    const PixelMean bad = MeanPixelValue({{1.0f, std::nanf(""), 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 1.0f}});
    EXPECT_EQ(bad.nonFinitePixels, 1u);
    EXPECT_TRUE(std::isnan(bad.rgb[1])) << "a NaN is reported, not hidden";
    // No pixels give a mean of 0 and not the NaN of 0 / 0.
    EXPECT_DOUBLE_EQ(MeanPixelValue({}).rgb[0], 0.0);
}

TEST(Progress, ReportsDoneElapsedAndRemaining) {
    // With no sample done there is no rate to extrapolate, hence the question mark. Below, 16
    // samples in 4 s are 0.25 s each, so the 48 left need 12 s.
    EXPECT_EQ(FormatProgress(0, 64, 0.0), "samples 0/64, elapsed 0.0 s, remaining ?");
    EXPECT_EQ(FormatProgress(16, 64, 4.0), "samples 16/64, elapsed 4.0 s, remaining 12.0 s");
    EXPECT_EQ(FormatProgress(64, 64, 16.0), "samples 64/64, elapsed 16.0 s, remaining 0.0 s");
    // The step aims at about a second of work: at 0.25 s a sample it is 4. It is at least 1 while
    // samples remain, even at 2 s each, and at most what is left: 4 after 60 of 64, 61 after 3 of
    // 64 at a tiny cost, 0 when done. With nothing measured yet, or a NaN, it takes a single
    // sample.
    const struct {
        uint32_t done, total;
        double secondsPerSample;
        uint32_t step;
    } cases[] = {{0, 64, 0.0, 1}, {1, 64, 0.25, 4}, {1, 64, 2.0, 1}, {60, 64, 0.01, 4}, {64, 64, 0.1, 0},
                 {3, 64, std::numeric_limits<double>::quiet_NaN(), 1}, {3, 64, 1e-12, 61}};
    for (const auto &c : cases)
        EXPECT_EQ(NextSampleStep(c.done, c.total, c.secondsPerSample), c.step) << c.done << " " << c.secondsPerSample;
}

TEST(Progress, ATerminalGetsOneLineALogATenthAtATime) {
    // Plays a render of 100 samples of 1000 paths, 0.01 s each, with made-up times, so the text
    // does not depend on the machine: 100 samples * 1000 paths / 1 s is the 100 k paths/s expected
    // below.
    const auto report = [](bool terminal, bool quiet) {
        std::ostringstream out;
        ProgressReporter progress{out, "orvane-render", terminal, quiet, 100, 1000.0};
        progress.Update(0, 0.0);
        for (uint32_t done = 1; done <= 100; ++done) progress.Update(done, done * 0.01);
        progress.Finish(100, 1.0);
        return out.str();
    };
    // Splits at line feeds alone: a carriage return stays inside its line, which is how a line
    // redrawn in place counts as one.
    const auto lines = [](const std::string &text) {
        std::vector<std::string> l;
        std::istringstream in{text};
        for (std::string line; std::getline(in, line);) l.push_back(line);
        return l;
    };
    const std::vector<std::string> log = lines(report(false, false));
    // 1 line for the start, 10 for the tenths and 1 for the summary, out of 101 updates. An
    // ASSERT, since entries up to 11 are read below.
    ASSERT_EQ(log.size(), 12u) << "the start, each tenth, the summary";
    EXPECT_EQ(log[0], "orvane-render: samples 0/100, elapsed 0.0 s, remaining ?");
    // 10 samples took 0.1 s, so the 90 left need 0.9 s at the same pace.
    EXPECT_EQ(log[1], "orvane-render: samples 10/100, elapsed 0.1 s, remaining 0.9 s, 100 k paths/s");
    EXPECT_EQ(log[10], "orvane-render: samples 100/100, elapsed 1.0 s, remaining 0.0 s, 100 k paths/s");
    EXPECT_EQ(log[11], "orvane-render: rendered 100 samples in 1.00 s, 100 k paths/s");

    const std::string terminal = report(true, false);
    const std::vector<std::string> shown = lines(terminal);
    ASSERT_EQ(shown.size(), 1u) << "redrawn in place, one line feed at the end";
    // One carriage return for each of the 101 updates, 0 to 100, and one for the summary: a
    // terminal is not thinned out to tenths.
    EXPECT_EQ(std::count(terminal.begin(), terminal.end(), '\r'), 102);
    // The K belongs to the escape sequence, which erases to the end of the line; without it the
    // tail of a longer progress line would stay behind the summary.
    EXPECT_NE(shown[0].find("\x1b[Korvane-render: rendered 100 samples in 1.00 s"), std::string::npos);

    // Quiet silences the summary too, on a terminal as in a log.
    EXPECT_EQ(report(false, true), "");
    EXPECT_EQ(report(true, true), "");
    EXPECT_EQ(FormatPathRate(0.0), "? paths/s");
    EXPECT_EQ(FormatPathRate(2.5e6), "2.5 M paths/s");
}

// Whole runs, in-process, with the cache and "renderer.ini" folders private.
class RenderRun : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite. The folder is static because the variable
    // goes on naming it after this function returns.
    static void SetUpTestSuite() {
        static test::TempFolder cache;
        setenv("XDG_CACHE_HOME", cache.path.c_str(), 1);
    }
    // googletest builds a new fixture for each test, so `folder` is a fresh one. TearDown replaces
    // the override before the fixture's members are destroyed, while the folder is still there.
    void SetUp() override { utility::OverrideLibraryDirectory(folder.path.string()); }
    void TearDown() override { utility::OverrideLibraryDirectory(""); }

    // Runs the host's main function in this process and returns its exit code. Both streams are
    // emptied first, so afterwards they hold the text of this run alone; a test that needs the
    // text of an earlier run has to copy it before the next call.
    int Run(std::vector<const char *> args) {
        args.insert(args.begin(), "orvane-render");
        out.str("");
        err.str("");
        return RenderMain(static_cast<int>(args.size()), args.data(), out, err);
    }
    // Writes the sample scene on the first call of a test and returns the same path after that.
    // The method hides the class of the same name inside the fixture, which is why the tests below
    // write orvane::Scene for the type.
    std::string Scene() {
        const std::string path = folder.Path("cornell_box.kss");
        if (!std::filesystem::exists(path)) WriteCornellBoxScene(ORVANE_CORNELL_JSON, path);
        return path;
    }

    test::TempFolder folder;
    std::ostringstream out, err;
};

TEST_F(RenderRun, FailuresAreClearAndNonZero) {
    const std::string garbage = folder.Write("garbage.kss", "this is not a scene file");
    const std::string empty = folder.Write("empty.kss", "");
    const std::string missing = folder.Path("missing.kss");
    const std::string scene = Scene();
    const std::string noFolder = folder.Path("no/such/folder/out");
    const std::string folderPath = folder.path.string();
    // Exit code 2 stands for a command line that is wrong in itself, 1 for a well-formed one whose
    // scene or output cannot be used. The rows hold bare pointers, so the strings they point into
    // are named variables that outlive the table.
    const struct {
        std::vector<const char *> args;
        int code;
        const char *message;
    } cases[] = {
        {{"--spp", "0", scene.c_str()}, 2, "usage: orvane-render"},
        {{missing.c_str()}, 1, "scene file not found"},
        {{folderPath.c_str()}, 1, "not a file"},
        {{garbage.c_str()}, 1, "is malformed"},
        {{empty.c_str()}, 1, "is malformed"},
        {{scene.c_str(), "--out", noFolder.c_str()}, 1, "output folder does not exist"},
        // Refused before rendering, as the width no filter can be evaluated at
        // rendered black and exited 0 before.
        {{scene.c_str(), "--set", "filterSizeFloat=1e30"}, 2, "\"filterSizeFloat\" must lie between 0 and 1000"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Run(c.args), c.code) << c.message;
        EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
        // The mean line is the result a script would read, so a failed run must not print it.
        EXPECT_EQ(out.str().find("mean pixel value"), std::string::npos);
    }
    // Help that was asked for goes to the output stream with code 0; the usage shown for a mistake
    // goes to the error stream, as the first case checks.
    EXPECT_EQ(Run({"--help"}), 0);
    EXPECT_NE(out.str().find("--integrator"), std::string::npos);
}

// The help lists every integrator, photon mapper and camera model, one line
// each, and a setting's choices are the names listed.
TEST_F(RenderRun, HelpListsEveryIntegratorMapperAndCameraModel) {
    EXPECT_EQ(Run({"--help"}), 0);
    const std::string help = out.str();
    // Matches the start of a line, the indent, the name and a space after it. The space matters:
    // without it "Guided" would be found in the line of "GuidedMCMC".
    const auto line = [&](const std::string &start) {
        return help.find("\n  " + start + " ") != std::string::npos;
    };
    // 2 is left out because the parser refuses it as an integrator.
    for (const char *n : {"0", "1", "3", "4"}) EXPECT_TRUE(line(n)) << "integrator " << n;
    for (const std::string &m : SeparableIntegrator::PhotonMapperNames()) EXPECT_TRUE(line(m)) << "mapper " << m;
    for (const char *c : {"ThinLens", "Progressive", "AreaRestir", "Physical"}) EXPECT_TRUE(line(c)) << c;
    EXPECT_NE(help.find("H2D|Guided|GuidedMCMC|MCMC|OBB|VMF"), std::string::npos);
    EXPECT_NE(help.find("ThinLens|Progressive|AreaRestir|Physical"), std::string::npos);
    EXPECT_NE(help.find("pixel filter width in pixels, 0 to 1000"), std::string::npos);
}

TEST_F(RenderRun, AMissingIntegratorIsReported) {
    // Makes the factory return no integrator, whatever type is asked for, to play a build in which
    // the type is absent.
    Integrator::OverrideFactory([](compute::Device *, INTEGRATOR_TYPE) { return std::unique_ptr<Integrator>{}; });
    const std::string scene = Scene();
    const std::string prefix = folder.Path("none");
    EXPECT_EQ(Run({scene.c_str(), "--integrator", "1", "--out", prefix.c_str()}), 1);
    // The override outlasts the test unless it is taken back, and later tests would get no
    // integrator. The check above is an EXPECT, which goes on after a failure, so this line is
    // still reached.
    Integrator::OverrideFactory({});
    EXPECT_NE(err.str().find("the wavefront integrator (type 1) is not available"), std::string::npos) << err.str();
    EXPECT_FALSE(std::filesystem::exists(prefix + ".exr"));
    EXPECT_FALSE(std::filesystem::exists(prefix + ".png"));
}

TEST_F(RenderRun, RendersTheSampleSceneAndWritesBothImages) {
    // While this object lives, the host renders with an integrator whose pixels are known, and
    // `log` records what the host asked of it. The run thus tests the host and its files, not
    // light transport.
    test::KnownValueIntegratorFactory factory;
    const std::string scene = Scene();
    const std::string prefix = folder.Path("render");
    // Width and height differ, so that swapping them would show in the files read below.
    ASSERT_EQ(Run({scene.c_str(), "--spp", "5", "--width", "8", "--height", "6", "--depth", "16", "--out",
                   prefix.c_str()}),
              0)
        << err.str();
    EXPECT_EQ(factory.log->lastDepth, 16);
    // First sample plus count of the last batch is where sampling ended. It comes to 5 however the
    // host splits the work, be it 5 at once or 1 and then 4.
    EXPECT_EQ(factory.log->lastFirstSample + factory.log->lastCount, 5u) << "every sample was taken";
    EXPECT_EQ(factory.log->lastTarget, 5u);
    EXPECT_NE(err.str().find("samples 5/5, elapsed"), std::string::npos) << err.str();

    // Every requested AOV is a part; the beauty is full float and its mean is
    // the printed one.
    std::set<std::string> parts;
    int w = 0, h = 0;
    const auto rgb = ReadBeauty(prefix + ".exr", parts, w, h);
    // No --aovs was given, so these are the defaults; the beauty is the part called "rgba".
    EXPECT_EQ(parts, (std::set<std::string>{"rgba", "albedo", "normal", "depth"}));
    ASSERT_EQ(rgb.size(), 3u);
    ASSERT_EQ(w, 8);
    ASSERT_EQ(h, 6);
    // Recomputes the mean from the file's pixels and formats it as the host does, to six decimals.
    // The whole output is compared, so one more line on it would fail as well.
    std::ostringstream expected;
    expected << std::setprecision(6) << std::fixed << "mean pixel value (beauty, linear RGB):";
    for (int c = 0; c < 3; ++c) {
        double sum = 0.0;
        for (float v : rgb[c]) sum += v;
        expected << " " << sum / rgb[c].size();
    }
    EXPECT_EQ(out.str(), expected.str() + "\n");

    image::RawImageData png;
    bool compress = false;
    uint32_t channels = 1, bytes = 1;
    ASSERT_TRUE(image::LoadImage(prefix + ".png", compress, png, channels, bytes, 0));
    EXPECT_EQ(png.width, 8u);
    EXPECT_EQ(png.height, 6u);
    EXPECT_EQ(png.fileChannels, 3u);
    // `fileChannels` is what the file holds, `channels` the spacing of the loaded pixels, so the
    // loop below steps by `channels`. One byte a channel is needed for the comparison with 255.
    ASSERT_EQ(bytes, 1u);
    // The known integrator's beauty is (2, i, 1) in pixel i > 0: red and blue
    // clamp to white, green is 0 only in pixel 0 and white from pixel 1 on.
    ASSERT_EQ(png.pixels.size(), size_t{8} * 6 * channels);
    for (size_t i = 1; i < size_t{8} * 6; ++i) {
        EXPECT_EQ(png.pixels[i * channels + 0], 255) << i;
        EXPECT_EQ(png.pixels[i * channels + 1], 255) << i;
        EXPECT_EQ(png.pixels[i * channels + 2], 255) << i;
    }
}

// The sample scene with one change, saved beside it; `edit` gets the scene
// and the id of its first mesh in id order.
std::string EditedScene(const std::string &source, const std::string &path,
                        const std::function<void(Scene &, const std::string &)> &edit) {
    std::unique_ptr<Scene> scene(SceneDescription::LoadScene(source, "edited"));
    std::vector<const Mesh *> meshes;
    scene->GetAllMeshes(meshes);
    // Needs a scene with at least one mesh, which the sample scene has. The smallest id is sought
    // because the order in which the scene hands out its meshes is not relied on.
    std::string first = meshes.front()->id;
    for (const Mesh *m : meshes) first = std::min(first, m->id);
    // The edit runs on the loaded scene in memory, and the result goes to another path, so the
    // source file stays usable for the next call.
    edit(*scene, first);
    SceneDescription::SerializeScene(scene.get(), std::make_shared<FileDataStream>(path, std::ios::out | std::ios::binary));
    return first;
}

// A flipped bit in a mesh's subdivision level is damage: the file is refused
// when it is read, naming the mesh, before the device build could refine
// (and spend gigabytes) toward it; no image is written.
TEST_F(RenderRun, ADamagedSubdivisionLevelIsRefusedWhenTheSceneIsRead) {
    test::KnownValueIntegratorFactory factory;
    // Both levels have a single bit set, 2^9 and 2^22, which is what one flipped bit makes of a
    // level of 0. The first is a modest overshoot, the second one that no memory could hold.
    for (const int32_t level : {512, 4194304}) {
        SCOPED_TRACE(level);
        const std::string damaged = folder.Path("damaged.kss");
        const std::string mesh = EditedScene(Scene(), damaged, [&](orvane::Scene &scene, const std::string &id) {
            scene.GetMesh(id)->subdivisionLevel = level;
        });
        const std::string prefix = folder.Path("damaged");
        // Starts capturing after the damaged file was written, so the log holds the lines of the
        // run alone.
        test::LogCapture log;
        EXPECT_EQ(Run({damaged.c_str(), "--spp", "1", "--width", "8", "--height", "8", "--out", prefix.c_str()}), 1);
        EXPECT_NE(err.str().find("is malformed: mesh '" + mesh + "': subdivision level " + std::to_string(level) +
                                 " is outside 0 to 15"),
                  std::string::npos)
            << err.str();
        EXPECT_EQ(log.Text().find("subdivision level"), std::string::npos) << "nothing was refined: " << log.Text();
        // `factory` lives across both levels, so a count of 0 in the second pass covers both runs.
        EXPECT_EQ(factory.log->lastCount, 0u) << "nothing was sampled";
        EXPECT_FALSE(std::filesystem::exists(prefix + ".exr"));
        EXPECT_FALSE(std::filesystem::exists(prefix + ".png"));
    }
}

// Post-processing shows in the PNG alone, and each mean line is that of the
// image it names (Support/PostProcessedOutputs.h): the sample scene with the
// lamp hidden from camera rays, whose picture no 8-bit code clamps.
TEST_F(RenderRun, PostProcessingShowsInThePngAloneAndEachMeanNamesItsImage) {
    const std::string dim = folder.Path("unseen_lamp.kss");
    EditedScene(Scene(), dim, [](orvane::Scene &scene, const std::string &) {
        const std::shared_ptr<Light> lamp = scene.GetLight("light");
        // An ASSERT needs a function that returns void, which this lambda is. It leaves the lambda
        // and not the test, but it keeps the lines below from using a null lamp.
        ASSERT_NE(lamp, nullptr);
        lamp->multipliers.w = 0.0f;
        lamp->ApplyNode();
    });
    // The helper makes its own runs and hands over the arguments as strings, without the program's
    // name, which Run adds.
    ExpectPostProcessingInThePngAlone(
        [&](const std::vector<std::string> &args) {
            // The pointers lead into `args`, which outlives the call to Run. The two texts are
            // copied out because the helper's next run empties the streams.
            std::vector<const char *> argv;
            for (const std::string &a : args) argv.push_back(a.c_str());
            HostOutput run;
            run.status = Run(argv);
            run.out = out.str();
            run.err = err.str();
            return run;
        },
        dim, folder.Path("post_"));
}

// A mesh the device build leaves out (here: over the memory budget) fails
// the render with exit code 1 and its name; --accept-partial renders without
// it and says so.
TEST_F(RenderRun, AMeshTheBuildLeavesOutFailsTheRenderUnlessPartialResultsAreAccepted) {
    test::KnownValueIntegratorFactory factory;
    std::unique_ptr<orvane::Scene> sample(SceneDescription::LoadScene(Scene(), "sample"));
    std::vector<const Mesh *> meshes;
    sample->GetAllMeshes(meshes);
    // Sorted in the order in which the build charges its meshes, so that the last entry is the one
    // to be left out. The pointers belong to `sample`, which lives to the end of the test.
    std::sort(meshes.begin(), meshes.end(), [](const Mesh *a, const Mesh *b) { return a->id < b->id; });
    // The budget is one byte short of the sum. With meshes of 100, 200 and 300 bytes it would be
    // 599: the first two leave 299, and the third does not fit while the others do.
    uint64_t all = 0;
    for (const Mesh *m : meshes) all += ApproximateMeshMemory(*m);
    // Charged in id order: the last mesh no longer fits.
    OverrideDeviceFreeMemory(std::to_string(all - 1));
    const std::string scene = Scene(), prefix = folder.Path("partial"), left = meshes.back()->id;
    EXPECT_EQ(Run({scene.c_str(), "--spp", "1", "--width", "8", "--height", "8", "--out", prefix.c_str()}), 1);
    EXPECT_NE(err.str().find("building the scene on the device failed: " + left), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("--accept-partial"), std::string::npos) << err.str();
    EXPECT_FALSE(std::filesystem::exists(prefix + ".exr"));

    // The same scene under the same budget, so the flag alone makes the difference between code 1
    // and code 0.
    EXPECT_EQ(Run({scene.c_str(), "--spp", "1", "--width", "8", "--height", "8", "--out", prefix.c_str(),
                   "--accept-partial"}),
              0)
        << err.str();
    // Lifted after the second run, as both need it, and needed for the tests that follow in this
    // process, whose meshes must fit again.
    OverrideDeviceFreeMemory(std::nullopt);
    EXPECT_NE(err.str().find("orvane-render: warning: rendering without what the scene's build left out: " + left),
              std::string::npos)
        << err.str();
    EXPECT_TRUE(std::filesystem::exists(prefix + ".exr"));
    EXPECT_TRUE(std::filesystem::exists(prefix + ".png"));
    EXPECT_TRUE(Parse({"a.kss", "--accept-partial"}).acceptPartial);
    EXPECT_FALSE(Parse({"a.kss"}).acceptPartial);
}

// A scene file of lights alone (made from a description without quads and
// materials): every pixel is what camera rays see, the dome's radiance,
// under every integrator. One in which they see nothing (a distant light
// alone, which camera rays do not see) fails, saying so, and writes nothing.
TEST_F(RenderRun, ASceneOfLightsAloneRendersWhatCameraRaysSee) {
    // Starts from the sample description to keep the rest of it, such as its camera, and takes out
    // the lamp, the materials and the quads.
    nlohmann::json d = ReadCornellBoxDescription(ORVANE_CORNELL_JSON);
    for (const char *key : {"light", "materials", "quads"}) d.erase(key);
    d["dome"] = {{"radiance", {0.5, 0.7, 1.0}}};
    const std::string dome = folder.Write("dome.json", d.dump());
    // The first description is already on disk, so `d` can be reused. The dome has to go before
    // the sun comes in, or camera rays would see it in the second scene too.
    d.erase("dome");
    d["distant_lights"] = {{{"name", "sun"}, {"direction", {0, 1, 0}}, {"irradiance", {1.0, 1.0, 1.0}}}};
    const std::string sun = folder.Write("sun.json", d.dump());
    const std::string domeScene = folder.Path("dome.kss"), sunScene = folder.Path("sun.kss");
    WriteCornellBoxScene(dome, domeScene);
    WriteCornellBoxScene(sun, sunScene);
    const float radiance[3] = {0.5f, 0.7f, 1.0f};
    // No known-value factory here: the real integrators render, because each has its own handling
    // of a ray that hits nothing.
    for (const char *integrator : {"0", "1", "3", "4"}) {
        SCOPED_TRACE(std::string("integrator ") + integrator);
        const std::string prefix = folder.Path(std::string("dome") + integrator);
        ASSERT_EQ(Run({domeScene.c_str(), "--integrator", integrator, "--spp", "2", "--width", "8", "--height", "6",
                       "--aovs", "", "--quiet", "--out", prefix.c_str()}),
                  0)
            << err.str();
        const std::vector<compute::float4> beauty = ReadBeautyPixels(prefix + ".exr");
        // 8 * 6 pixels. Without this check an image that could not be read would pass the loop
        // below with no pixel compared.
        ASSERT_EQ(beauty.size(), 48u);
        for (const compute::float4 &p : beauty) {
            const float rgb[3] = {p.x, p.y, p.z};
            // The bound is 1 % of the channel's own value, so 0.007 for the 0.7 of green. The
            // three channels differ, so a swapped pair fails.
            for (int k = 0; k < 3; ++k) ASSERT_NEAR(rgb[k], radiance[k], 0.01f * radiance[k]) << "channel " << k;
        }
    }
    const std::string prefix = folder.Path("sun");
    EXPECT_EQ(Run({sunScene.c_str(), "--spp", "1", "--width", "4", "--height", "4", "--out", prefix.c_str()}), 1);
    EXPECT_NE(err.str().find("holds nothing to render: no mesh, curves or points, and no light that camera rays see"),
              std::string::npos)
        << err.str();
    EXPECT_FALSE(std::filesystem::exists(prefix + ".exr"));
}

// A file that cannot be written at the end is a failure, not a success with
// a warning.
TEST_F(RenderRun, AnImageThatCannotBeWrittenFailsTheRun) {
    test::KnownValueIntegratorFactory factory;
    const std::string scene = Scene();
    const std::string prefix = folder.Path("blocked");
    std::filesystem::create_directory(prefix + ".exr"); // a folder where the file should go
    EXPECT_EQ(Run({scene.c_str(), "--spp", "1", "--width", "4", "--height", "4", "--out", prefix.c_str()}), 1);
    EXPECT_NE(err.str().find("cannot write \"" + prefix + ".exr\""), std::string::npos) << err.str();
    // No mean is printed for a picture that was not delivered.
    EXPECT_EQ(out.str().find("mean pixel value"), std::string::npos);
}

// Settings reach the integrator the render prepares: --set and --settings in
// their order, --depth after them.
TEST_F(RenderRun, SettingsReachTheIntegratorItBuilds) {
    const std::string scene = Scene();
    // Covers what the file format allows: comments after ";" and "#", also behind a value, an
    // empty line, and "=" with or without spaces around it.
    const std::string file = folder.Write("bvh.ini", "; light choice\nlightSamplerType = 3   # BVH\n\ndepth=7\n");
    // Prepares a render without sampling it and names the light sampler that was built. It returns
    // a string because the integrator and its sampler belong to `core`, which ends with the call.
    const auto lightSampler = [&](std::vector<const char *> args) -> std::string {
        args.insert(args.begin(), {"orvane-render", scene.c_str(), "--width", "4", "--height", "4"});
        const RenderOptions options = ParseRenderOptions(static_cast<int>(args.size()), args.data());
        const std::unique_ptr<RenderCore> core = PrepareRender(options);
        const auto *integrator = dynamic_cast<IntegratorImpl *>(core->GetIntegrator());
        if (integrator == nullptr || integrator->GetLightSampler() == nullptr) return "none";
        const LightSampler &s = *integrator->GetLightSampler();
        // Compares the exact type of the object. A dynamic_cast would also accept a class derived
        // from the one asked for and could report the wrong sampler.
        return typeid(s) == typeid(LightUniformSampler) ? "uniform"
               : typeid(s) == typeid(LightBVHSampler)   ? "bvh"
               : typeid(s) == typeid(LightBVHRISSampler) ? "bvh-ris"
                                                         : typeid(s).name();
    };
    EXPECT_EQ(lightSampler({}), "bvh-ris") << "the scene's own choice";
    EXPECT_EQ(lightSampler({"--set", "lightSamplerType=1"}), "uniform");
    EXPECT_EQ(lightSampler({"--settings", file.c_str()}), "bvh");
    // The later setting wins: the file's 3 is replaced by 1 here, and in the line below 1 is
    // replaced by the file's 3.
    EXPECT_EQ(lightSampler({"--settings", file.c_str(), "--set", "lightSamplerType=1"}), "uniform") << "in order";
    EXPECT_EQ(lightSampler({"--set", "lightSamplerType=1", "--settings", file.c_str()}), "bvh") << "in order";

    // Installed this late on purpose: the checks above need the real integrator, which has a light
    // sampler, while the ones below need the log of the known-value one.
    test::KnownValueIntegratorFactory factory;
    const std::string prefix = folder.Path("depth");
    ASSERT_EQ(Run({scene.c_str(), "--settings", file.c_str(), "--spp", "1", "--width", "4", "--height", "4", "--out",
                   prefix.c_str()}),
              0)
        << err.str();
    // No --depth was given, so the file's 7 stands.
    EXPECT_EQ(factory.log->lastDepth, 7);
    ASSERT_EQ(Run({scene.c_str(), "--depth", "2", "--set", "depth=9", "--spp", "1", "--width", "4", "--height", "4",
                   "--out", prefix.c_str()}),
              0)
        << err.str();
    // --depth comes before --set here and still wins, so it is not simply the last one given that
    // counts.
    EXPECT_EQ(factory.log->lastDepth, 2) << "--depth wins";
}

// "lightCandidates" reaches every light sampler the render builds: the
// integrator's own, under each integrator that chooses lights, and the
// area-ReSTIR camera's, which chooses lights of its own. The samplers that
// resample report the count; without the setting they keep their rule (0).
TEST_F(RenderRun, LightCandidatesReachEveryLightSamplerTheRenderBuilds) {
    const std::string scene = Scene();
    // The candidate counts the BVH-RIS samplers of a prepared render report:
    // the integrator's, then the camera's; a sampler that resamples nothing
    // (GI caching's adaptive one) counts as none.
    const auto counts = [&](const char *integrator, std::vector<const char *> more) {
        std::vector<const char *> args{"orvane-render", scene.c_str(), "--width", "4", "--height", "4",
                                       "--integrator", integrator};
        args.insert(args.end(), more.begin(), more.end());
        const RenderOptions options = ParseRenderOptions(static_cast<int>(args.size()), args.data());
        const std::unique_ptr<RenderCore> core = PrepareRender(options);
        const LightSampler *own = nullptr;
        const CameraModel *camera = nullptr;
        // The two families of integrators are unrelated as far as these accessors go, so each is
        // tried in turn. If neither matches, `own` stays null and the check below reports it.
        if (const auto *impl = dynamic_cast<const IntegratorImpl *>(core->GetIntegrator())) {
            own = impl->GetLightSampler();
            camera = impl->GetCameraModel();
        } else if (const auto *gi = dynamic_cast<const AurenIntegrator *>(core->GetIntegrator())) {
            own = gi->GetLightSampler();
            camera = gi->GetCameraModel();
        }
        std::vector<int> reported;
        // A dynamic_cast of a null pointer yields null, so a missing sampler adds nothing to the
        // list, just like one that does not resample.
        const auto report = [&](const LightSampler *s) {
            if (const auto *ris = dynamic_cast<const LightBVHRISSampler *>(s))
                reported.push_back(static_cast<int>(ris->FixedCandidateCount()));
        };
        // An EXPECT, since an ASSERT cannot be used in a lambda that returns a value.
        EXPECT_NE(own, nullptr) << integrator;
        report(own);
        if (const auto *restir = dynamic_cast<const AreaRestirThinLensCamera *>(camera)) {
            EXPECT_NE(restir->GetLightSampler(), nullptr) << integrator;
            report(restir->GetLightSampler());
        }
        return reported;
    };
    using Counts = std::vector<int>;
    for (const char *integrator : {"0", "1", "3"}) {
        SCOPED_TRACE(testing::Message() << "integrator " << integrator);
        // The list's length matters as much as its numbers: {0} is one resampling sampler with no
        // fixed count, while an empty list is no such sampler at all.
        EXPECT_EQ(counts(integrator, {}), Counts{0});
        EXPECT_EQ(counts(integrator, {"--set", "lightCandidates=5"}), Counts{5});
        // Two entries, the integrator's and the camera's. A setting that reached the integrator
        // but not the camera would read {5, 0}.
        EXPECT_EQ(counts(integrator, {"--set", "lightCandidates=5", "--set", "CameraType=AreaRestir"}),
                  (Counts{5, 5}));
        EXPECT_EQ(counts(integrator, {"--set", "CameraType=AreaRestir"}), (Counts{0, 0}));
    }
    // GI caching chooses its lights adaptively: only its camera resamples.
    EXPECT_EQ(counts("4", {"--set", "lightCandidates=5"}), Counts{});
    // The single 5 is the camera's; the line above shows that the integrator itself adds no entry.
    EXPECT_EQ(counts("4", {"--set", "lightCandidates=5", "--set", "CameraType=AreaRestir"}), Counts{5});
}

// A settings file is named on the command line: its errors are the command
// line's (exit 2).
TEST_F(RenderRun, ABadSettingsFileStopsTheRunBeforeRendering) {
    test::KnownValueIntegratorFactory factory;
    const std::string scene = Scene();
    const std::string prefix = folder.Path("never");
    // The mistake is on the third line, behind a good setting and a comment, so the ":3" in the
    // message shows that comment lines are counted.
    const std::string misspelt = folder.Write("misspelt.ini", "depth = 4\n# fine so far\nadaptivSampling = true\n");
    const std::string wrongKind = folder.Write("kind.ini", "depth = 4.5\n");
    const std::string missing = folder.Path("missing.ini");
    const std::string format = folder.Write("format.ini", "dataFormat = 8\n");
    const struct {
        std::string file, message;
    } cases[] = {
        {format, "render setting \"dataFormat\" takes 16 (the EXR in half floats) or 32 (full floats), not 8"},
        {misspelt, misspelt + ":3: unknown render setting \"adaptivSampling\" (did you mean \"adaptiveSampling\"?)"},
        {wrongKind, wrongKind + ":1: render setting \"depth\" takes a whole number, not \"4.5\""},
        {missing, "cannot read the settings file \"" + missing + "\""},
    };
    for (const auto &c : cases) {
        // Code 2, where a missing scene file gives 1.
        EXPECT_EQ(Run({scene.c_str(), "--settings", c.file.c_str(), "--out", prefix.c_str()}), 2) << c.file;
        EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
    }
    // One factory serves the whole table, so 0 means that none of the runs got as far as preparing
    // a render.
    EXPECT_EQ(factory.log->compiles, 0) << "nothing was prepared";
    EXPECT_FALSE(std::filesystem::exists(prefix + ".exr"));
}

TEST_F(RenderRun, ThreadsCapTheRenderAndAreLiftedAfterIt) {
    test::KnownValueIntegratorFactory factory;
    // A value that is not 2, so the check fails if the hook below does not run.
    int during = -1;
    const int uncapped = compute::thread_limit();
    // The limit is read from inside the run, as it is lifted again by the time Run returns.
    factory.log->onCompile = [&](const IntegratorOptions &) { during = compute::thread_limit(); };
    const std::string scene = Scene();
    const std::string prefix = folder.Path("threads");
    ASSERT_EQ(Run({scene.c_str(), "--threads", "2", "--spp", "1", "--width", "4", "--height", "4", "--out",
                   prefix.c_str()}),
              0)
        << err.str();
    EXPECT_EQ(during, 2);
    // Compared with the value read before the run, not with a fixed number, since the limit in
    // force depends on the process.
    EXPECT_EQ(compute::thread_limit(), uncapped);
}

// The core's debug lines (the texture loader's trace among them) stay hidden
// unless asked for; --quiet leaves errors only.
TEST_F(RenderRun, DebugLinesOnlyWithDebug) {
    test::KnownValueIntegratorFactory factory;
    const std::string scene = Scene();
    const std::string prefix = folder.Path("log");
    // Captures the log of one run at a time, so that the lines of the debug run cannot be taken
    // for those of another. A null flag adds no argument.
    const auto run = [&](const char *flag) {
        test::LogCapture capture;
        std::vector<const char *> args{scene.c_str(), "--spp", "1", "--width", "4", "--height", "4", "--out",
                                       prefix.c_str()};
        if (flag) args.push_back(flag);
        EXPECT_EQ(Run(args), 0) << err.str();
        return capture.Text();
    };
    // The run without a flag comes before the one with --debug, so it shows the default and not a
    // level left over from that run.
    EXPECT_EQ(run(nullptr).find("[scene_texture]"), std::string::npos);
    EXPECT_NE(run("--debug").find("[scene_texture] FinishLoading done"), std::string::npos);
    run("--quiet");
    // Run emptied both streams before the quiet run, so this is its own output; the mean line is
    // silenced too.
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(out.str(), "");
    // The log level belongs to the process and outlives the runs, so it is set again here for the
    // tests that follow.
    RenderCore::SetLogLevel(4);
}

// Outputs appear whole or not at all: no temporary file is left, and a run
// whose second file fails leaves not even the first.
TEST_F(RenderRun, OutputsAppearTogetherOrNotAtAll) {
    test::KnownValueIntegratorFactory factory;
    const std::string scene = Scene();
    // Lists the files in the test's folder whose names contain ".partial", the mark of an output
    // still being written. It does not look into subfolders.
    const auto leftovers = [&] {
        std::vector<std::string> names;
        for (const auto &entry : std::filesystem::directory_iterator(folder.path))
            if (entry.path().filename().string().find(".partial") != std::string::npos)
                names.push_back(entry.path().filename().string());
        return names;
    };
    const std::string good = folder.Path("good");
    ASSERT_EQ(Run({scene.c_str(), "--spp", "1", "--width", "4", "--height", "4", "--out", good.c_str()}), 0);
    EXPECT_TRUE(std::filesystem::exists(good + ".exr"));
    EXPECT_TRUE(std::filesystem::exists(good + ".png"));

    // The PNG's name becomes a folder after the checks, while the render
    // prepares: the PNG fails at the end, and the EXR written before it goes.
    const std::string blocked = folder.Path("half");
    // The hook is the one moment between the check of the output names and the writing of the
    // files. A folder made before the run would be refused at the start and would not reach the
    // failure under test.
    factory.log->onCompile = [&](const IntegratorOptions &) { std::filesystem::create_directory(blocked + ".png"); };
    EXPECT_EQ(Run({scene.c_str(), "--spp", "1", "--width", "4", "--height", "4", "--out", blocked.c_str()}), 1);
    EXPECT_NE(err.str().find("cannot write \"" + blocked + ".png\""), std::string::npos) << err.str();
    EXPECT_FALSE(std::filesystem::exists(blocked + ".exr")) << "no EXR without its PNG";
    // Looks at the folder after both runs, so it covers the success as well as the failure.
    EXPECT_TRUE(leftovers().empty());
}

// An output prefix that cannot take the outputs is refused before anything
// is rendered, and nothing is written.
TEST_F(RenderRun, AnUnusableOutputPrefixIsRefusedBeforeRendering) {
    test::KnownValueIntegratorFactory factory;
    const std::string scene = Scene();
    // This path hides the fixture's output stream of the same name for the rest of the test; the
    // messages are read from `err`, which is not hidden.
    const std::filesystem::path out = folder.path / "out";
    std::filesystem::create_directories(out / "sub");
    std::filesystem::create_directory(out / "x.png");
    // Three kinds of bad prefix: one that ends in a slash, one whose last part is a dot, and one
    // that looks usable until ".png" is added, as that folder was made above.
    const std::string sub = (out / "sub").string() + "/", x = (out / "x").string(), dot = (out / ".").string();
    // A plain file in the place of a folder. Directly under it the message calls it no folder; one
    // level deeper the folder does not exist, and the message also names the file that is in the
    // way.
    const std::string file = folder.Write("afile", "");
    const struct {
        std::string prefix, message;
    } cases[] = {
        {sub, "the output prefix \"" + sub + "\" names a folder, not a file name"},
        {dot, "names a folder"},
        {x, "cannot write \"" + x + ".png\": it is a folder"},
        {file + "/x", "the output folder is not a folder: \"" + file + "\""},
        {file + "/sub/x", "the output folder does not exist: \"" + file + "/sub\" (\"" + file + "\" is not a folder)"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Run({scene.c_str(), "--spp", "1", "--out", c.prefix.c_str()}), 1) << c.prefix;
        EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
    }
    EXPECT_EQ(factory.log->compiles, 0) << "nothing was rendered";
    // Folders are passed over because the test made some itself. No plain file was put under
    // `out`, so one found here was written by a run.
    std::vector<std::string> written;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(out))
        if (!entry.is_directory()) written.push_back(entry.path().string());
    // front() is evaluated when the check fails, and then the list is not empty.
    EXPECT_TRUE(written.empty()) << written.front();
}

} // namespace
} // namespace orvane::examples

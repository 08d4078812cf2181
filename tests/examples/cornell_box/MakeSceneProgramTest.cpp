// orvane-make-scene and orvane-render run as their own processes, as a user
// runs them: a number of a description that does not fit the float it
// becomes is refused naming its field, a scene file that holds a light or
// material value that is not finite (written by other means) is refused
// naming it, and the generator's help and command-line errors exit as the
// other programs' do.

#include "CornellBoxScene.h"

#include "Internal/Support/TempFolder.h"
#include "Scene/Files/DataStream.h"
#include "Scene/Files/SceneDescription.h"
#include "Scene/ShaderGraph/GraphMaterial.h"
#include "Scene/Light.h"
#include "Scene/Scene.h"
#include "examples/Support/ProgramRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace orvane::examples {
namespace {

using nlohmann::json;

std::string Text(const std::string &path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The Cornell box with a light of every other form of the description
// besides its quad lamp: a rect light, a distant light and a dome.
json EveryLightForm() {
    json d = ReadCornellBoxDescription(ORVANE_CORNELL_JSON);
    d["rect_lights"] = json::array({{{"name", "lamp"}, {"center", {278.0, 540.0, 280.0}}, {"facing", {0, -1, 0}},
                                     {"up", {0, 0, 1}}, {"width", 40.0}, {"height", 30.0}, {"radiance", {5, 4, 3}}}});
    d["distant_lights"] = json::array({{{"name", "sun"}, {"direction", {0, 1, 0}}, {"irradiance", {1, 1, 1}}}});
    d["dome"] = {{"radiance", {0.1, 0.1, 0.1}}};
    return d;
}

TEST(MakeSceneProgram, ANumberBeyondAFloatIsRefusedNamingItsField) {
    const test::TempFolder folder;
    const struct {
        const char *field;
        std::function<void(json &)> spoil;
    } cases[] = {
        {"rect_lights[0].radiance[0]", [](json &d) { d["rect_lights"][0]["radiance"][0] = 1e39; }},
        {"light.radiance[2]", [](json &d) { d["light"]["radiance"][2] = 4e38; }},
        {"distant_lights[0].irradiance[1]", [](json &d) { d["distant_lights"][0]["irradiance"][1] = 1e300; }},
        {"dome.radiance[0]", [](json &d) { d["dome"]["radiance"][0] = 1e39; }},
        {"rect_lights[0].center[1]", [](json &d) { d["rect_lights"][0]["center"][1] = -1e39; }},
        {"quads[0].v[2][0]", [](json &d) { d["quads"][0]["v"][2][0] = 1e39; }},
        {"camera.position[2]", [](json &d) { d["camera"]["position"][2] = -5e38; }},
        {"rect_lights[0].width", [](json &d) { d["rect_lights"][0]["width"] = 1e39; }},
        // So small that the float would be 0: a lamp of no height.
        {"rect_lights[0].height", [](json &d) { d["rect_lights"][0]["height"] = 1e-50; }},
        // Numbers that fit, whose product does not: the lamp's edges and the
        // film's width.
        {"light.quad",
         [](json &d) {
             for (json &corner : d["light"]["quad"]) corner[0] = corner[0].get<double>() > 278.0 ? 3e38 : -3e38;
         }},
        {"camera.aspect", [](json &d) { d["camera"]["aspect"] = 1e38; }},
    };
    const std::string kss = folder.Path("scene.kss");
    const auto run = [&](const json &d) {
        const std::string description = folder.Write("scene.json", d.dump());
        return RunProgram({ORVANE_MAKE_SCENE_PROGRAM, description, kss}, folder.Path("log"));
    };
    // The unspoilt description is written.
    ASSERT_EQ(run(EveryLightForm()).status, 0);
    ASSERT_TRUE(std::filesystem::exists(kss));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.field);
        std::filesystem::remove(kss);
        json d = EveryLightForm();
        c.spoil(d);
        const ProgramRun r = run(d);
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find(std::string("scene description: ") + c.field + ": "), std::string::npos) << r.output;
        EXPECT_FALSE(std::filesystem::exists(kss));
    }
}

// A scene file made with the scene writer, not the generator, holding a
// light colour or a material parameter that is not finite: orvane-render
// refuses it when it reads it, naming the light or material, and renders
// nothing.
TEST(MakeSceneProgram, RenderingASceneFileWithANonFiniteLightOrMaterialFailsNamingIt) {
    const test::TempFolder folder;
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const struct {
        std::function<void(Scene &)> spoil;
        const char *named;
    } cases[] = {
        {[&](Scene &s) { s.GetLight("light")->color.x = kInf; }, "light 'light': light colour (inf, "},
        {[&](Scene &s) { s.GetLight("light")->intensity = std::numeric_limits<float>::quiet_NaN(); },
         "light 'light': light intensity"},
        {[&](Scene &s) {
             const auto *white = dynamic_cast<const GraphMaterial *>(s.GetMaterial("white"));
             white->Node("white_lambert")->SetValue("color", compute::float3{kInf, 0.5f, 0.5f}, false);
         },
         "material 'white': node 'white_lambert' parameter 'color'"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.named);
        Scene scene{"spoilt", true};
        BuildCornellBox(ReadCornellBoxDescription(ORVANE_CORNELL_JSON), scene);
        c.spoil(scene);
        const std::string kss = folder.Path("spoilt.kss");
        {
            auto stream = std::make_shared<FileDataStream>(kss, std::ios::out | std::ios::binary | std::ios::trunc);
            SceneDescription::SerializeScene(&scene, stream);
            ASSERT_TRUE(stream->close_stream());
        }
        const std::string out = folder.Path("image");
        const ProgramRun r = RunProgram({ORVANE_RENDER_PROGRAM, kss, "--width", "8", "--height", "8", "--spp", "1",
                                         "--out", out},
                                        folder.Path("log"));
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find("is malformed: " + std::string(c.named)), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("is not finite"), std::string::npos) << r.output;
        EXPECT_FALSE(std::filesystem::exists(out + ".exr"));
    }
}

TEST(MakeSceneProgram, HelpExitsZeroAndABadCommandLineTwo) {
    const test::TempFolder folder;
    const std::string description = ORVANE_CORNELL_JSON;
    const std::string kss = folder.Path("scene.kss");
    const struct {
        std::vector<std::string> args;
        int status;
        bool usageOnStdout; // else on standard error
    } cases[] = {
        {{"--help"}, 0, true},
        {{"-h"}, 0, true},
        {{description, kss, "--help"}, 0, true},
        {{}, 2, false},
        {{description}, 2, false},
        {{description, kss, kss}, 2, false},
        {{"--frobnicate", kss}, 2, false},
    };
    for (const auto &c : cases) {
        std::vector<std::string> args{ORVANE_MAKE_SCENE_PROGRAM};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const std::string log = folder.Path("log");
        const ProgramRun r = RunProgram(args, log);
        EXPECT_EQ(r.status, c.status) << r.output;
        const std::string usage = "usage: orvane-make-scene <description.json> <scene.kss>";
        EXPECT_NE(Text(c.usageOnStdout ? log : log + ".err").find(usage), std::string::npos) << r.output;
        EXPECT_EQ(Text(c.usageOnStdout ? log + ".err" : log), "");
        EXPECT_FALSE(std::filesystem::exists(kss));
    }
}

} // namespace
} // namespace orvane::examples

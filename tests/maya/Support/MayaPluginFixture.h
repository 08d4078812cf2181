#pragma once
// The plug-in loaded into a fresh fake Maya for each test: scene units in
// centimetres, a render-globals node whose settings match the reference
// render's (box filter, no clamps, depth 3), and helpers for cameras, proxy
// files and renders through the plug-in's own command.

#include "plugin/KestraMayaController.h"
#include "plugin/PluginMain.h"
#include "plugin/PluginState.h"

#include "Integrator/Internal/Kernels/Path/MegaKernelRenderScene.h"
#include "Internal/Support/TempFolder.h"
#include "Internal/Utility/FileUtils.h"
#include "RenderCore/RenderCoreRemote.h"
#include "Scene/Files/DataStream.h"
#include "Scene/Files/SceneDescription.h"

#include "FakeMaya.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace orvane::test {

class MayaPluginTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("XDG_CACHE_HOME", cache.path.c_str(), 1);
        utility::OverrideLibraryDirectory(library.path.string());
        GLOBAL_NODE = "orRenderGlobals";
        KestraMayaController::cmdName = "orvaneRenderMain";
        fakemaya::Reset();
        fakemaya::AnswerMel("currentUnit -query -linear", std::string("cm"));
        // The plug-in's cores, each on a seed of the running test's own
        // (NextTestSeed) so that its renders repeat; a test may install
        // another factory.
        SetRenderCoreFactory([](INTEGRATOR_TYPE type, bool remote) {
            std::unique_ptr<RenderCore> core = remote ? std::make_unique<RenderCoreRemote>(type)
                                                      : std::make_unique<RenderCore>(type);
            core->GetRenderSettingInterface().setInt("seed", static_cast<int>(NextTestSeed()));
            return core;
        });
        ASSERT_TRUE(initializePlugin(MObject()));
    }
    void TearDown() override {
        uninitializePlugin(MObject());
        SetRenderCoreFactory({});
        aovs.clear();
        imageWidth = 640;
        imageHeight = 480;
        renderCamera = MDagPath();
        iprMode = false;
        utility::OverrideLibraryDirectory("");
    }

    // The render-globals node with the reference render's settings and
    // 2^6 = 64 samples on the CPU ("fallback") backend.
    MObject Globals() {
        MObject g = fakemaya::CreateNode("orvaneRenderGlobals", GLOBAL_NODE);
        fakemaya::SetInt(g, "backendType", 2);
        fakemaya::SetInt(g, "sampleCount", 6);
        fakemaya::SetInt(g, "filterType", 0);
        fakemaya::SetFloat(g, "filterSizeFloat", 1.0f);
        fakemaya::SetFloat(g, "glossyFilter", 1.0f);
        fakemaya::SetFloat(g, "photonRange", 200.0f);
        fakemaya::SetFloat(g, "aoDistance", 1.0f);
        fakemaya::SetInt(g, "depth", 3);
        fakemaya::SetFloat(g, "indirectClamp", 0.0f);
        fakemaya::SetFloat(g, "directClamp", 0.0f);
        fakemaya::SetStringArray(g, "AOVs", {"Beauty"});
        return g;
    }

    // A camera transform at `position` looking down its -z, with a square
    // film of one inch at 35 mm; returns the transform.
    MObject AddCamera(const std::string &name, const compute::float3 &position) {
        MObject transform = fakemaya::CreateNode("transform", name);
        MMatrix m;
        m[3][0] = position.x;
        m[3][1] = position.y;
        m[3][2] = position.z;
        fakemaya::SetMatrix(transform, m);
        MObject shape = fakemaya::CreateNode("camera", name + "Shape", transform);
        fakemaya::SetDouble(shape, "horizontalFilmAperture", 1.0);
        fakemaya::SetDouble(shape, "verticalFilmAperture", 1.0);
        return transform;
    }

    // What AddCamera's camera gives the core, built by hand: 35 mm and one
    // inch in centimetres, the lens defaults and the aperture attributes'
    // defaults.
    static CameraParameters HandBuiltCamera(const compute::float3 &position) {
        CameraParameters c;
        c.focalLength = 3.5f;
        c.apertureSize = compute::float2{2.54f, 2.54f};
        c.clippingPlanes = compute::float2{0.1f, 10000.0f};
        for (int i = 0; i < 2; ++i) {
            c.position[i] = position;
            c.forward[i] = compute::float3{0.0f, 0.0f, -1.0f};
            c.right[i] = compute::float3{1.0f, 0.0f, 0.0f};
            c.up[i] = compute::float3{0.0f, 1.0f, 0.0f};
        }
        c.fstop = 5.6f;
        c.focusDistance = 5.0f;
        c.cropAperture = 1;
        c.apertureDistance = 0.0f;
        c.apertureCurve = 0.5f;
        c.apertureBlades = 5;
        return c;
    }

    // The scene `build` makes, written as a scene file.
    std::string WriteSceneFile(const std::string &name, const std::function<void(MegaKernelRender &)> &build) {
        MegaKernelRender render;
        build(render);
        std::vector<uint8_t> bytes;
        SceneDescription::SerializeScene(&render.GetScene(), std::make_shared<MemoryDataStream>(bytes));
        const std::string path = files.Path(name);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    MObject AddProxy(const std::string &name, const std::string &file, const MObject &parent = MObject()) {
        MObject proxy = fakemaya::CreateNode("OrvaneSceneProxy", name, parent);
        fakemaya::SetString(proxy, "filename", file);
        return proxy;
    }

    // The render command as the plug-in's interface runs it.
    MStatus RenderFrame(unsigned width, unsigned height, const std::string &camera) {
        MArgList args;
        args.addArg("-sx");
        args.addArg(static_cast<int>(width));
        args.addArg("-sy");
        args.addArg(static_cast<int>(height));
        args.addArg("-c");
        args.addArg(MString(camera));
        return fakemaya::RunCommand(KestraMayaController::cmdName, args);
    }

    // The Render View's image as float4 pixels, row 0 at the bottom.
    static std::vector<compute::float4> RenderViewImage() {
        const auto &v = fakemaya::RenderView();
        std::vector<compute::float4> out(size_t{v.width} * v.height);
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = compute::float4{v.pixels[i * 4], v.pixels[i * 4 + 1], v.pixels[i * 4 + 2], v.pixels[i * 4 + 3]};
        return out;
    }

    TempFolder files;

private:
    TempFolder cache;
    TempFolder library;
};

// A quad facing +z at z = 0 that fills the upper right of the view (x and y
// from 0 to 3, seen from (0, 0, 4) it leaves the camera's left and lower
// halves dark), a Lambert-like (diffuse) material and a rect light above it
// facing down onto the quad. The lit share of the image depends on the
// framing.
inline void BuildLitQuad(MegaKernelRender &render) {
    render.AddMaterial("lambert", SurfaceSpec{compute::float3{0.7f, 0.5f, 0.3f}});
    render.AddQuad("quad",
                   {compute::float3{0.0f, 0.0f, 0.0f}, compute::float3{3.0f, 0.0f, 0.0f},
                    compute::float3{3.0f, 3.0f, 0.0f}, compute::float3{0.0f, 3.0f, 0.0f}},
                   compute::float3{0.0f, 0.0f, 1.0f}, "lambert");
    render.AddRectLight("key", compute::float3{1.0f, 1.0f, 3.0f}, compute::float3{0.0f, 0.0f, -1.0f},
                        compute::float3{0.0f, 1.0f, 0.0f}, 2.0f, 2.0f, compute::float3{6.0f});
}

// The mean of the image's pixels (red) in the quadrant right of centre and
// above it, and in the one left of centre and below it, row 0 at the bottom.
inline std::pair<float, float> UpperRightAndLowerLeft(const std::vector<compute::float4> &image, uint32_t width,
                                                      uint32_t height) {
    double upperRight = 0.0, lowerLeft = 0.0;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const float r = image[size_t{y} * width + x].x;
            if (x >= width / 2 && y >= height / 2) upperRight += r;
            if (x < width / 2 && y < height / 2) lowerLeft += r;
        }
    const double n = double(width / 2) * double(height / 2);
    return {static_cast<float>(upperRight / n), static_cast<float>(lowerLeft / n)};
}

// The fill's default light: straight down, directional, intensity 5.
inline void AddDefaultSky(MegaKernelRender &render) {
    std::shared_ptr<Light> sky = Light::CreateLight("sky");
    sky->type = Light::DIRECTIONAL;
    sky->intensity = 5.0f;
    sky->dir = compute::float3{0.0f, -1.0f, 0.0f};
    auto guard = render.GetScene().BeginEditing();
    render.GetScene().AddLight(sky);
}

} // namespace orvane::test

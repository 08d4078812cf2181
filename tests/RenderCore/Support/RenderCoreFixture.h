#pragma once
// A started core for render-core tests: the shared device on a chosen backend
// name, the library folder pointed at a fresh folder (so "renderer.ini" is
// the test's own), the shader cache in a private folder of the test program,
// every integrator a KnownValueIntegrator, and a device scene of one instance
// so that Sample runs.

#include "Internal/Support/LogCapture.h"
#include "Internal/Support/TempFolder.h"
#include "Internal/Records/DeviceResource.h"
#include "RenderCore/RenderCore.h"
#include "RenderCore/Support/KnownValueIntegrator.h"

#include <orvane/compute/Accel.h>
#include <orvane/compute/Mesh.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace orvane::test {

// One triangle in one accel: enough for Sample to see an instance.
struct OneInstanceScene {
    compute::Buffer<compute::float3> vertices{3};
    compute::Buffer<compute::Triangle> triangles{1};
    std::unique_ptr<compute::Mesh> mesh;

    void InstallInto(DeviceResource &resource) {
        vertices.write(1, compute::float3{1.0f, 0.0f, 0.0f});
        vertices.write(2, compute::float3{0.0f, 1.0f, 0.0f});
        triangles.write(0, compute::Triangle{0u, 1u, 2u});
        mesh = std::make_unique<compute::Mesh>(vertices, triangles);
        auto accel = std::make_shared<compute::Accel>();
        accel->emplace_back(*mesh);
        resource.geometry.accels.push_back(std::move(accel));
    }
};

class RenderCoreTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static TempFolder cache; // the shader cache stays open until the process ends
        setenv("XDG_CACHE_HOME", cache.path.c_str(), 1);
    }
    void SetUp() override { utility::OverrideLibraryDirectory(folder.path.string()); }
    void TearDown() override {
        cores.clear();
        utility::OverrideLibraryDirectory("");
    }

    // A render core on the backend `name`, its settings file holding `ini`,
    // with a device scene of one instance.
    RenderCore &MakeCore(const std::string &backend = "cuda", const std::string &ini = "") {
        if (!ini.empty()) folder.Write("renderer.ini", ini);
        RenderCore::Initialize("", backend, -1);
        auto core = std::make_unique<RenderCore>(INTEGRATOR_MEGA_KERNEL);
        scenes.push_back(std::make_unique<OneInstanceScene>());
        scenes.back()->InstallInto(*core->GetDeviceResource());
        cores.push_back(std::move(core));
        return *cores.back();
    }

    // Float4 pixels of one AOV, sized by GetAOVResolution.
    std::vector<compute::float4> Download(RenderCore &core, const std::string &aov) {
        uint32_t w = 0, h = 0;
        EXPECT_TRUE(core.GetAOVResolution(aov, w, h)) << aov;
        std::vector<compute::float4> pixels(size_t{w} * h, compute::float4{-1.0f});
        core.DownloadPixels(pixels.data(), aov);
        return pixels;
    }

    KnownValueIntegratorFactory factory;
    TempFolder folder;
    std::vector<std::unique_ptr<OneInstanceScene>> scenes;
    std::vector<std::unique_ptr<RenderCore>> cores;
};

} // namespace orvane::test

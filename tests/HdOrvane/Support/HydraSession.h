#pragma once
// One delegate in the fake Hydra: a renderer plug-in, its delegate, a render
// index and a data-driven scene delegate, with helpers that author the small
// scenes the tests render (quads, a rect light, a camera, render buffers)
// and drive the render pass the way Hydra does.

#include "HdKsRenderBuffer.h"
#include "HdKsRenderDelegate.h"
#include "HdKsRenderState.h"
#include "HdKsRenderThread.h"
#include "HdKsRendererPlugins.h"

#include "HdTestSceneDelegate.h"
#include "UsdDiagnostics.h"
#include "gf/GfRange1f.h"
#include "gf/GfVec3f.h"
#include "gf/GfVec4f.h"
#include "hd/HdRenderIndex.h"
#include "hd/HdTokens.h"

#include "Internal/Support/TempFolder.h"
#include "Internal/Utility/FileUtils.h"
#include "RenderCore/RenderCore.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

namespace orvane::test {

// The library folder and shader cache in private folders, as for every core
// test; one per test program is enough.
class HydraEnvironment {
public:
    HydraEnvironment() {
        setenv("XDG_CACHE_HOME", cache.path.c_str(), 1);
        utility::OverrideLibraryDirectory(folder.path.string());
    }
    ~HydraEnvironment() { utility::OverrideLibraryDirectory(""); }

private:
    TempFolder cache;
    TempFolder folder;
};

class HydraSession {
public:
    explicit HydraSession(std::unique_ptr<HdKsPluginBase> plugin = std::make_unique<HdKsCPUPlugin>(),
                          const HdRenderSettingsMap *settings = nullptr)
        : plugin(std::move(plugin)) {
        delegate = static_cast<HdKsRenderDelegate *>(settings ? this->plugin->CreateRenderDelegate(*settings)
                                                              : this->plugin->CreateRenderDelegate());
        index = std::make_unique<HdRenderIndex>(delegate);
        scene = std::make_unique<usdtest::HdTestSceneDelegate>(index.get());
        pass = delegate->CreateRenderPass(index.get(), HdRprimCollection(TfToken("geometry")));
        passState = std::make_shared<HdRenderPassState>();
    }
    ~HydraSession() { Close(); }
    HydraSession(const HydraSession &) = delete;
    HydraSession &operator=(const HydraSession &) = delete;

    // As Hydra: the pass and every prim go before the delegate.
    void Close() {
        if (!delegate) return;
        pass.reset();
        index.reset();
        plugin->DeleteRenderDelegate(delegate);
        delegate = nullptr;
    }

    RenderCore &Core() { return *delegate->GetRenderCore(); }
    HdKsRenderThread &Thread() { return *delegate->GetRenderThread(); }

    // A quad with corners in order, counter-clockwise seen from its front.
    void AddQuad(const std::string &path, const std::array<GfVec3f, 4> &corners) {
        const SdfPath id(path);
        scene->Set(id, HdTokens->points, VtValue(VtVec3fArray(corners.begin(), corners.end())));
        scene->SetMeshTopology(id, HdMeshTopology(TfToken("none"), HdTokens->rightHanded, VtIntArray{4},
                                                  VtIntArray{0, 1, 2, 3}));
        index->InsertRprim(HdPrimTypeTokens->mesh, scene.get(), id);
    }
    // A rect light of width x height at `position`, facing -z (its default),
    // of radiance `color` x `intensity`.
    void AddRectLight(const std::string &path, const GfVec3f &position, float width, float height,
                      const GfVec3f &color, float intensity) {
        const SdfPath id(path);
        GfMatrix4d m(1.0);
        m.SetTranslate(position[0], position[1], position[2]);
        scene->SetTransform(id, m);
        scene->SetLightParam(id, HdLightTokens->width, VtValue(width));
        scene->SetLightParam(id, HdLightTokens->height, VtValue(height));
        scene->SetLightParam(id, HdPrimvarRoleTokens->color, VtValue(color));
        scene->SetLightParam(id, HdLightTokens->intensity, VtValue(intensity));
        index->InsertSprim(HdPrimTypeTokens->rectLight, scene.get(), id);
    }
    // A camera at `position` looking down -z, with a square film of
    // `aperture` at `focalLength`.
    void AddCamera(const std::string &path, const GfVec3f &position, float focalLength, float aperture) {
        const SdfPath id(path);
        GfMatrix4d m(1.0);
        m.SetTranslate(position[0], position[1], position[2]);
        scene->SetTransform(id, m);
        scene->Set(id, HdCameraTokens->focalLength, VtValue(focalLength));
        scene->Set(id, HdCameraTokens->horizontalAperture, VtValue(aperture));
        scene->Set(id, HdCameraTokens->verticalAperture, VtValue(aperture));
        scene->Set(id, HdCameraTokens->clippingRange, VtValue(GfRange1f(1e-4f, 1e7f)));
        index->InsertSprim(HdPrimTypeTokens->camera, scene.get(), id);
    }
    HdKsRenderBuffer *AddBuffer(const std::string &path, int width, int height) {
        const SdfPath id(path);
        scene->SetRenderBufferDescriptor(id, HdRenderBufferDescriptor{GfVec3i(width, height, 1), HdFormatFloat32Vec4});
        index->InsertBprim(HdPrimTypeTokens->renderBuffer, scene.get(), id);
        return static_cast<HdKsRenderBuffer *>(index->GetBprim(HdPrimTypeTokens->renderBuffer, id));
    }
    void Bind(const std::string &aov, HdKsRenderBuffer *buffer) {
        HdRenderPassAovBindingVector bindings = passState->GetAovBindings();
        HdRenderPassAovBinding binding;
        binding.aovName = TfToken(aov);
        binding.renderBuffer = buffer;
        binding.renderBufferId = buffer ? buffer->GetId() : SdfPath();
        bindings.push_back(binding);
        passState->SetAovBindings(bindings);
    }
    void SetViewport(float width, float height) { passState->SetViewport(GfVec4f(0.0f, 0.0f, width, height)); }

    // One Hydra frame: sync what is dirty, then execute the pass.
    void Frame() {
        index->SyncAll();
        pass->Execute(passState, {});
    }
    // Frames until the pass reports convergence (bounded, not timed: the
    // bound only keeps a broken render from hanging the test). The pass is
    // executed again only when the worker has ended: a converged delegate
    // starts a worker at every execution that ends at once, and a loop that
    // kept executing could keep finding one running.
    bool RunToConvergence(int maxFrames = 200000) {
        Frame();
        for (int i = 0; i < maxFrames; ++i) {
            if (!Thread().IsRunning()) {
                if (pass->IsConverged()) return true;
                pass->Execute(passState, {});
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    std::unique_ptr<HdKsPluginBase> plugin;
    HdKsRenderDelegate *delegate = nullptr;
    std::unique_ptr<HdRenderIndex> index;
    std::unique_ptr<usdtest::HdTestSceneDelegate> scene;
    HdRenderPassSharedPtr pass;
    HdRenderPassStateSharedPtr passState;
};

} // namespace orvane::test

#pragma once
// Small scenes rendered through a real render core (the mega-kernel
// integrator unless another is given), for render-level tests: quads of standard-surface materials,
// rect lights and a pinhole camera, built through the public Scene API and
// the device scene build.

#include "Integrator/Internal/Support/BallMesh.h"
#include "Internal/Support/TempFolder.h"
#include "Internal/Utility/FileUtils.h"
#include "RenderCore/RenderCore.h"
#include "Internal/RenderSettings.h"
#include "Scene/Camera.h"
#include "Scene/Curve.h"
#include "Scene/ShaderGraph/GraphMaterial.h"
#include "Scene/ShaderGraph/GraphNode.h"
#include "Scene/Light.h"
#include "Scene/Mesh.h"
#include "Scene/Primvar.h"
#include "Scene/Scene.h"
#include "Support/PairedImages.h"
#include "Support/TestSeeds.h"

#include <orvane/compute/Math.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orvane::test {

using compute::float2;
using compute::float3;
using compute::float4;

// An integrator's name in test names and failure messages.
inline const char *IntegratorName(INTEGRATOR_TYPE type) {
    switch (type) {
    case INTEGRATOR_MEGA_KERNEL: return "MegaKernel";
    case INTEGRATOR_WAVEFRONT: return "Wavefront";
    case INTEGRATOR_SEPARABLE: return "Separable";
    case INTEGRATOR_GI_CACHING: return "GICaching";
    default: return "Other";
    }
}

struct SurfaceSpec {
    float3 baseColor{0.0f};
    float3 emission{0.0f};
    float opacity = 1.0f;
    // A specular layer of this weight and roughness, and a transmission
    // weight (glass); none by default.
    float specular = 0.0f;
    float roughness = 0.2f;
    float transmission = 0.0f;
};

// One render core of the given integrator on the CPU backend (or on the
// backend named, which the CPU device serves), with the library folder and
// shader cache in private folders. Each render takes the running test's next
// seed (NextTestSeed) unless the test set "seed" itself: a statistic of
// renders repeats its figures, and its renders stay independent of each
// other as the clock's seeds left them ("seed" -1 takes the clock's again).
class MegaKernelRender {
public:
    explicit MegaKernelRender(INTEGRATOR_TYPE integrator = INTEGRATOR_MEGA_KERNEL, const char *backend = "cpu") {
        setenv("XDG_CACHE_HOME", cache.path.c_str(), 1);
        utility::OverrideLibraryDirectory(folder.path.string());
        RenderCore::Initialize("", backend, -1);
        core = std::make_unique<RenderCore>(integrator);
        // Tests set what they need; no clamp unless asked for.
        Settings().indirectClamp = 0.0f;
        Settings().directClamp = 0.0f;
        Settings().filterType = FILM_FILTER_BOX;
        testSeed = static_cast<int>(NextTestSeed());
        Settings().setInt("seed", testSeed);
    }
    // Virtual: renders of other integrators (the GI-caching one) derive from it
    // and undo their factory override in their own destructors.
    virtual ~MegaKernelRender() {
        core.reset();
        utility::OverrideLibraryDirectory("");
    }

    RenderSettings &Settings() { return core->GetRenderSettingInterface(); }
    Scene &GetScene() { return *core->GetScene(); }

    // A material of one surface node of `type` (named `name` + `suffix`),
    // whose inputs `set` gives.
    void AddNodeMaterial(const std::string &name, const std::string &type, const std::function<void(GraphNode &)> &set,
                         const std::string &suffix = "_surface") {
        std::shared_ptr<GraphMaterial> material = GraphMaterial::Create(name);
        const auto &node = material->CreateNode(type, name + suffix);
        ASSERT_TRUE(node) << type << " is not registered";
        set(*node);
        material->SetRoot(name + suffix);
        auto guard = GetScene().BeginEditing();
        GetScene().AddMaterial(std::move(material));
    }

    void AddMaterial(const std::string &name, const SurfaceSpec &spec) {
        AddNodeMaterial(name, "standard_surface", [&spec](GraphNode &node) {
            node.SetValue("base", 1.0f, false);
            node.SetValue("base_color", spec.baseColor, false);
            node.SetValue("specular", spec.specular, false);
            if (spec.specular > 0.0f) node.SetValue("specular_roughness", spec.roughness, false);
            if (spec.transmission > 0.0f) node.SetValue("transmission", spec.transmission, false);
            node.SetValue("emission", 1.0f, false);
            node.SetValue("emission_color", spec.emission, false);
            if (spec.opacity != 1.0f) node.SetValue("opacity", float3{spec.opacity}, false);
        });
    }

    // A standard-surface metal of base colour `colour` with the given
    // specular weight (its edge tint) and roughness, glowing with `glow`.
    void AddMetal(const std::string &name, float colour, float specular, float roughness, float glow = 0.0f) {
        AddNodeMaterial(name, "standard_surface", [=](GraphNode &node) {
            node.SetValue("base", 1.0f, false);
            node.SetValue("base_color", float3{colour}, false);
            node.SetValue("metalness", 1.0f, false);
            node.SetValue("specular", specular, false);
            node.SetValue("specular_color", float3{1.0f}, false);
            node.SetValue("specular_roughness", roughness, false);
            node.SetValue("emission", 1.0f, false);
            node.SetValue("emission_color", float3{glow}, false);
        });
    }

    // A lambert surface of diffuse reflectance `colour` (the sample scene's
    // walls; its closure holds the colour scaled to a largest channel of 1
    // and that channel as its diffuse weight).
    void AddLambert(const std::string &name, const float3 &colour) {
        AddNodeMaterial(
            name, "lambert",
            [&colour](GraphNode &node) {
                node.SetValue("color", colour, false);
                node.SetValue("diffuse_weight", 1.0f, false);
            },
            "_lambert");
    }

    // A quad whose visible (front) side faces `facing`.
    void AddQuad(const std::string &name, std::array<float3, 4> corners, const float3 &facing,
                 const std::string &material, uint32_t flags = 0) {
        const float3 n = compute::cross(corners[1] - corners[0], corners[2] - corners[0]);
        if (compute::dot(n, facing) < 0.0f) std::swap(corners[1], corners[3]);
        auto mesh = std::make_shared<Mesh>(name);
        for (const float3 &v : corners) mesh->vertices.push_back(v);
        mesh->faceVertexCounts = {4u};
        mesh->faceVertexIndices = {0u, 1u, 2u, 3u};
        mesh->leftHanded = false;
        mesh->materialId = material;
        if (flags != 0) mesh->SetFlag(flags, true);
        auto guard = GetScene().BeginEditing();
        GetScene().AddMesh(std::move(mesh));
    }

    // The square |x|, |y| <= half in the plane z = height, facing `facing`.
    void AddSquareZ(const std::string &name, float height, float half, const float3 &facing,
                    const std::string &material, uint32_t flags = 0) {
        AddQuad(name,
                {float3{-half, -half, height}, float3{half, -half, height}, float3{half, half, height},
                 float3{-half, half, height}},
                facing, material, flags);
    }

    // The square |x|, |y| <= half at z = 0 facing +z, its uvs running from 0
    // to 1 across it (u along +x, v along +y).
    void AddUvSquare(const std::string &name, float half, const std::string &material) {
        auto mesh = std::make_shared<Mesh>(name);
        mesh->vertices = {float3{-half, -half, 0.0f}, float3{half, -half, 0.0f}, float3{half, half, 0.0f},
                          float3{-half, half, 0.0f}};
        mesh->faceVertexCounts = {4u};
        mesh->faceVertexIndices = {0u, 1u, 2u, 3u};
        mesh->leftHanded = false;
        mesh->materialId = material;
        Primvar uv{PrimvarVaryingType::PerVertex, PrimvarDataType::Float2, 4};
        const float2 corners[4] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
        for (int i = 0; i < 4; ++i) uv.Elements<float2>()[i] = corners[i];
        mesh->primvars["uv"] = std::move(uv);
        auto guard = GetScene().BeginEditing();
        GetScene().AddMesh(std::move(mesh));
    }

    // The cube [-1, 1]^3 seen from inside (or the cube of that half side
    // about that centre); the floor (y = -1) takes `floorMaterial` when one
    // is named; every wall gets `flags`.
    void AddClosedBox(const std::string &material, const std::string &floorMaterial = {}, uint32_t flags = 0,
                      const float3 &centre = float3{0.0f}, float halfSide = 1.0f) {
        for (int axis = 0; axis < 3; ++axis)
            for (float side : {-1.0f, 1.0f}) {
                std::array<float3, 4> c;
                const float uv[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
                for (int i = 0; i < 4; ++i) {
                    float3 p{0.0f};
                    p[axis] = side;
                    p[(axis + 1) % 3] = uv[i][0];
                    p[(axis + 2) % 3] = uv[i][1];
                    c[i] = centre + p * halfSide;
                }
                float3 inward{0.0f};
                inward[axis] = -side;
                const bool floor = axis == 1 && side < 0.0f && !floorMaterial.empty();
                AddQuad("wall" + std::to_string(axis) + (side > 0 ? "p" : "n"), c, inward,
                        floor ? floorMaterial : material, flags);
            }
    }

    // A one-sided rect light of the given radiance, emitting towards `facing`;
    // seen by camera rays only when `cameraVisible` (the light's fourth
    // multiplier).
    void AddRectLight(const std::string &name, const float3 &centre, const float3 &facing, const float3 &up,
                      float width, float height, const float3 &radiance, bool cameraVisible = false) {
        std::shared_ptr<Light> light = Light::CreateLight(name);
        light->type = Light::RECT;
        light->color = float4{radiance.x, radiance.y, radiance.z, 0.0f};
        light->intensity = 1.0f;
        light->position = centre;
        light->dir = facing;
        light->up = up;
        light->size = {width, height, 1.0f};
        light->multipliers = float4{1.0f, 1.0f, 1.0f, cameraVisible ? 1.0f : 0.0f};
        light->ApplyNode();
        auto guard = GetScene().BeginEditing();
        GetScene().AddLight(std::move(light));
    }

    // A dome (environment) light of constant radiance, seen by camera rays
    // when `cameraVisible`.
    void AddDomeLight(const std::string &name, const float3 &radiance, bool cameraVisible = true) {
        std::shared_ptr<Light> light = Light::CreateLight(name);
        light->type = Light::DOME;
        light->color = float4{radiance.x, radiance.y, radiance.z, 0.0f};
        light->intensity = 1.0f;
        light->multipliers = float4{1.0f, 1.0f, 1.0f, cameraVisible ? 1.0f : 0.0f};
        light->ApplyNode();
        auto guard = GetScene().BeginEditing();
        GetScene().AddLight(std::move(light));
    }

    // A closed convex polyhedron close to the sphere of `radius` around
    // `centre` (a latitude-longitude mesh, BallMesh.h), faces outward, with
    // the geometry `flags`.
    void AddSphere(const std::string &name, const float3 &centre, float radius, const std::string &material,
                   uint32_t rings = 24, uint32_t segments = 48, uint32_t flags = 0) {
        auto mesh = std::make_shared<Mesh>(name);
        std::vector<std::array<uint32_t, 3>> triangles;
        BallMesh(centre, radius, rings, segments, mesh->vertices, triangles);
        for (const auto &t : triangles) {
            mesh->faceVertexCounts.push_back(3u);
            mesh->faceVertexIndices.insert(mesh->faceVertexIndices.end(), t.begin(), t.end());
        }
        mesh->leftHanded = false;
        mesh->materialId = material;
        if (flags != 0) mesh->SetFlag(flags, true);
        auto guard = GetScene().BeginEditing();
        GetScene().AddMesh(std::move(mesh));
    }

    // One layer of parallel fibres (along x, at z = 0, with gaps between them)
    // lit by a large sphere light off to the side, seen from above against
    // black. The fibres are smooth enough that light found by BSDF sampling
    // carries a good share of their highlights, so that the two strategies'
    // weights matter.
    void AddFibreLayer() {
        Settings().depth = 16;
        Settings().glossyFilter = 0.0f; // no simplification after a bounce, in either pass
        std::shared_ptr<GraphMaterial> material = GraphMaterial::Create("hair");
        GraphNode *node = material->CreateNode("hair", "fibre").get();
        ASSERT_NE(node, nullptr);
        node->SetValue("melanin", 0.25f, false);
        node->SetValue("roughness_x", 0.12f, false);
        node->SetValue("diffuse_weight", 0.2f, false);
        material->SetRoot("fibre");
        {
            auto guard = GetScene().BeginEditing();
            GetScene().AddMaterial(std::move(material));
        }
        auto curve = std::make_shared<orvane::Curve>("fibres");
        for (int strand = 0; strand < 26; ++strand) {
            const float y = -1.0f + 0.08f * static_cast<float>(strand);
            for (int k = 0; k < 9; ++k) curve->controlPoints.push_back(float4{-1.6f + 0.4f * k, y, 0.0f, 0.025f});
            curve->strandSizes.push_back(9u);
        }
        curve->materialId = "hair";
        {
            auto guard = GetScene().BeginEditing();
            GetScene().AddCurve(curve);
        }
        std::shared_ptr<Light> light = Light::CreateLight("sphere");
        light->type = Light::POINT;
        light->color = float4{1.0f, 1.0f, 1.0f, 0.0f};
        light->position = float3{2.5f, 0.5f, 2.2f};
        light->size = float3{1.5f, 1.5f, 1.5f};
        light->multipliers = float4{1.0f, 1.0f, 1.0f, 0.0f};
        light->ApplyNode();
        {
            auto guard = GetScene().BeginEditing();
            GetScene().AddLight(std::move(light));
        }
        SetCamera(float3{0.0f, 0.0f, 5.0f}, float3{0.0f, 0.0f, -1.0f}, float3{0.0f, 1.0f, 0.0f}, 0.36f);
    }

    // A pinhole camera at `position` looking along `forward`, with a square
    // film of `filmSize` at focal length 1 (the tangent of the half angle is
    // filmSize / 2).
    void SetCamera(const float3 &position, const float3 &forward, const float3 &up, float filmSize) {
        camera = std::make_shared<Camera>();
        camera->name = "camera";
        camera->focalLength = 1.0f;
        camera->apertureSize = {filmSize, filmSize};
        camera->clippingPlanes = {1e-4f, 1e7f};
        const float3 f = compute::normalize(forward);
        const float3 r = compute::normalize(compute::cross(f, up));
        const float3 u = compute::cross(r, f);
        for (int i = 0; i < 2; ++i) {
            camera->position[i] = position;
            camera->forward[i] = f;
            camera->right[i] = r;
            camera->up[i] = u;
        }
        auto guard = GetScene().BeginEditing();
        GetScene().AddCamera(camera);
    }

    // The camera SetCamera made, for tests that change more of it.
    Camera &SceneCamera() { return *camera; }

    // Builds, prepares and takes `spp` samples at width x height; false with
    // a test failure when any stage fails.
    bool Render(uint32_t width, uint32_t height, uint32_t spp, const std::vector<std::string> &aovs = {}) {
        // A render after the first draws new numbers, as a compilation of
        // the clock's seed would.
        if (rendered && Settings().getInt("seed", -1) == testSeed) {
            testSeed = static_cast<int>(NextTestSeed());
            Settings().setInt("seed", testSeed);
        }
        rendered = true;
        core->SetCamera(static_cast<const CameraParameters *>(camera.get()));
        std::vector<std::string> names{"beauty"};
        names.insert(names.end(), aovs.begin(), aovs.end());
        core->SetAOVs(names);
        core->Resize(width, height);
        const BuildResult build = core->FullyRebuild();
        EXPECT_TRUE(build.success);
        if (!build.success) return false;
        bool ready = false;
        for (int attempt = 0; attempt < 3 && !ready; ++attempt) ready = core->IsSamplingReady(true);
        EXPECT_TRUE(ready);
        if (!ready) return false;
        core->Sample(spp, spp);
        EXPECT_EQ(core->AccumulatedSamples(), spp);
        return core->AccumulatedSamples() == spp;
    }

    std::vector<float4> Download(const std::string &aov) {
        uint32_t w = 0, h = 0;
        EXPECT_TRUE(core->GetAOVResolution(aov, w, h)) << aov;
        std::vector<float4> pixels(size_t{w} * h, float4{-1.0f});
        core->DownloadPixels(pixels.data(), aov);
        return pixels;
    }

    // Mean of the pixels (all four channels).
    static float4 Mean(const std::vector<float4> &pixels) {
        float4 sum{0.0f};
        for (const float4 &p : pixels) sum = sum + p;
        return sum / static_cast<float>(pixels.empty() ? 1 : pixels.size());
    }

    std::unique_ptr<RenderCore> core;

private:
    TempFolder cache;
    TempFolder folder;
    std::shared_ptr<Camera> camera;
    // The seed this render set, and whether it rendered with it.
    int testSeed = -1;
    bool rendered = false;
};

} // namespace orvane::test

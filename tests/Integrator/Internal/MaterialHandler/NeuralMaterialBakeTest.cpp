// The neural material bake: gating by the bake file's existence (and its
// one log line otherwise), the shading point the 3-D bake kernel builds on a
// random point of a mesh triangle, and the whole bake of a material with
// procedural noise over a mesh: the bake file it writes holds, at every
// sampled point, the parameters that the material's closure gives there
// (evaluated again here through a plan of its own), and a second bake finds
// the file and skips. Also the neural handler's Build, which bakes first.

#include "Integrator/Internal/MaterialHandler/GraphMaterialInstance.h"
#include "Integrator/Internal/MaterialHandler/NeuralMaterialBake.h"
#include "Integrator/Internal/MaterialHandler/NeuralMaterialBakeFile.h"
#include "Integrator/Internal/MaterialHandler/NeuralMaterialBakeKernel.h"
#include "Integrator/Internal/MaterialHandler/NeuralMaterialHandler.h"
#include "Integrator/Internal/MaterialHandler/NeuralMaterialHandlerClosure.h"
#include "Integrator/Internal/MaterialHandler/NeuralMaterialHash.h"
#include "Integrator/Internal/MaterialHandler/NeuralMaterialTestFiles.h"
#include "Integrator/Internal/MaterialHandler/PlanBinding.h"

#include "Internal/Logger.h"
#include "Internal/Support/LogCapture.h"
#include "Internal/Support/TempFolder.h"
#include "Internal/Utility/Onb.h"
#include "Internal/Utility/PackedVertex.h"
#include "Internal/Records/DeviceResource.h"
#include "Internal/Records/GeometryRecords.h"
#include "Scene/ShaderGraph/GraphMaterial.h"
#include "Scene/ShaderGraph/ShaderDiagnostics.h"
#include "Scene/ShaderGraph/ShaderNode.h"

#include <orvane/compute/Device.h>
#include <orvane/compute/Stream.h>

#include <spdlog/sinks/ostream_sink.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <unistd.h>

namespace orvane {
namespace {

using compute::float2;
using compute::float3;

TEST(NeuralMaterialBakeTest, ExistingBakeFileSkipsTheMaterialSilently) {
    ShaderNode::ResetParameterBlock();
    DeviceResource resource;
    resource.shading.materials = std::make_shared<Polymorphic<MaterialInstance>>();
    std::vector<std::shared_ptr<GraphMaterial>> materials;
    for (const auto &[name, base] : {std::pair{"baked", 0.1f}, std::pair{"fresh", 0.2f}}) {
        std::shared_ptr<GraphMaterial> m = GraphMaterial::Create(name);
        m->CreateNode("standard_surface", "s")->SetValue("base", base, false);
        m->SetRoot("s");
        resource.shading.materials->emplace(m->CreateInstance(&resource, m));
        materials.push_back(m);
    }
    const std::string folder = test::FreshFolder("orvane_neural_bake_" + std::to_string(::getpid()));
    std::ofstream{bake::BakeFilePath(folder, bake::HashMaterial(materials[0].get()))} << "x";

    std::ostringstream text;
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(text);
    auto &sinks = logger::default_logger().sinks();
    sinks.push_back(sink);
    compute::Device device;
    ShaderSettings before = ShaderNode::Settings();
    bake::BakeMaterials(device, &resource, bake::MakeBakeContext(before, folder));
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink), sinks.end());
    std::filesystem::remove_all(folder);

    const std::string log = text.str();
    EXPECT_EQ(log.find("material baked"), std::string::npos);
    EXPECT_NE(log.find("finish baking for material fresh, hash=" +
                       std::to_string(bake::HashMaterial(materials[1].get()))),
              std::string::npos);
    // The process-wide settings are never touched.
    EXPECT_EQ(ShaderNode::Settings().jit, before.jit);
}

TEST(NeuralMaterialBakeTest, BakePointLiesOnTheTriangleWithTheMeshsAttributes) {
    const compute::Triangle triangles[] = {{0, 1, 2}};
    const float3 positions[] = {{0.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 0.0f}, {0.0f, 2.0f, 0.0f}};
    // Vertex normals opposite to the geometric normal (0, 0, 1): flipped.
    VertexAttribute attributes[3];
    const float2 uvs[] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}};
    for (int k = 0; k < 3; ++k) {
        VertexAttributeAccessor a{attributes[k]};
        a.set_normal(float3{0.0f, 0.0f, -1.0f});
        a.set_tangent(float3{1.0f, 0.0f, 0.0f});
        a.set_uv(uvs[k]);
    }
    bake::Bake3DInputs mesh;
    mesh.triangleCount = 1;
    mesh.triangles = {const_cast<compute::Triangle *>(triangles), 1};
    mesh.positions = {const_cast<float3 *>(positions), 3};
    mesh.attributes = {attributes, 3};

    for (const uint32_t flags : {0u, MESH_ATTRIBUTE_UV | MESH_ATTRIBUTE_NORMAL | MESH_ATTRIBUTE_TANGENT}) {
        mesh.meshFlags = flags;
        for (uint32_t index = 0; index < 64; ++index) {
            bake::BakePoint point;
            ASSERT_TRUE(bake::Bake3DPoint(mesh, index, 64, point));
            const ShaderGlobals &sg = point.sg;
            const float2 b = sg.barycentrics;
            EXPECT_GE(b.x, 0.0f);
            EXPECT_GE(b.y, 0.0f);
            EXPECT_LE(b.x + b.y, 1.0f + 1e-6f);
            EXPECT_NEAR(sg.position.x, 2.0f * b.x, 1e-5f);
            EXPECT_NEAR(sg.position.y, 2.0f * b.y, 1e-5f);
            EXPECT_EQ(sg.objectPosition.x, sg.position.x);
            EXPECT_NEAR(sg.geometricNormal.z, 1.0f, 1e-6f);
            EXPECT_NEAR(sg.normal.z, 1.0f, 1e-3f); // the flipped vertex normal, or the geometric one
            EXPECT_NEAR(dot(sg.tangent, sg.normal), 0.0f, 1e-3f);
            EXPECT_FALSE(sg.backFacing);
            if (flags & MESH_ATTRIBUTE_UV) {
                EXPECT_NEAR(sg.uv.x, b.x, 1e-5f);
                EXPECT_NEAR(sg.uv.y, b.y, 1e-5f);
            } else {
                EXPECT_EQ(sg.uv.x, 0.5f);
                EXPECT_EQ(sg.uv.y, 0.5f);
            }
            EXPECT_GE(point.u.x, 0.0f);
            EXPECT_LE(point.u.y, 1.0f);
            EXPECT_EQ(point.triangle, 0u);
        }
    }
    // A mesh without triangles gives no point.
    mesh.triangleCount = 0;
    bake::BakePoint point;
    EXPECT_FALSE(bake::Bake3DPoint(mesh, 0, 1, point));
}

// A draw of exactly 1 would pick the triangle one past the last.
TEST(NeuralMaterialBakeTest, TriangleOfADrawStaysBelowTheCount) {
    struct Case {
        float draw;
        uint32_t count;
        uint32_t triangle;
    };
    for (const Case c : {Case{1.0f, 1, 0}, Case{1.0f, 3, 2}, Case{1.0f, 1000, 999}, Case{0.0f, 3, 0},
                         Case{0.5f, 3, 1}, Case{0.99999994f, 3, 2}})
        EXPECT_EQ(bake::BakeTriangleIndex(c.draw, c.count), c.triangle) << c.draw << " of " << c.count;
}

// The tangent-space normal the bake stores decodes, through the neural
// closure, into the closure's normal; the unperturbed normal and the
// degenerate cases give the flat (0, 0, 1).
TEST(NeuralMaterialBakeTest, TangentNormalDecodesBackIntoTheClosureNormal) {
    ShaderGlobals sg;
    sg.normal = normalize(float3{0.2f, 1.0f, -0.3f});
    sg.tangent = normalize(cross(sg.normal, float3{0.0f, 0.0f, 1.0f}));
    for (int i = 0; i < 64; ++i) {
        // Directions above the shading plane, tilted up to 80 degrees.
        const float phi = 0.37f * static_cast<float>(i), theta = 1.4f * static_cast<float>(i % 16) / 15.0f;
        Onb frame;
        frame.Construct(sg.normal);
        const float3 n = frame.GetInverseTransform(
            float3{std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta)});
        const float3 t = bake::BakeTangentNormal(n, sg);
        const float3 back = neural::DecodeShadingNormal(float2{t.x, t.y}, sg);
        EXPECT_NEAR(back.x, n.x, 1e-4f) << i;
        EXPECT_NEAR(back.y, n.y, 1e-4f) << i;
        EXPECT_NEAR(back.z, n.z, 1e-4f) << i;
    }
    const float3 flat = bake::BakeTangentNormal(sg.normal, sg);
    EXPECT_NEAR(flat.x, 0.0f, 1e-6f);
    EXPECT_NEAR(flat.y, 0.0f, 1e-6f);
    EXPECT_NEAR(flat.z, 1.0f, 1e-6f);
    ShaderGlobals noFrame = sg;
    noFrame.tangent = sg.normal;
    for (const auto &[normal, globals] : {std::pair{float3{1.0f, 0.0f, 0.0f}, noFrame},
                                          std::pair{float3{0.0f, 0.0f, 0.0f}, sg},
                                          std::pair{float3{NAN, 0.0f, 1.0f}, sg}}) {
        const float3 t = bake::BakeTangentNormal(normal, globals);
        EXPECT_EQ(t.x, 0.0f);
        EXPECT_EQ(t.y, 0.0f);
        EXPECT_EQ(t.z, 1.0f);
    }
}

// A quad of side 2 in the plane y = kHeight (normal +y, tangent +x, uv
// ((x + 1) / 2, (z + 1) / 2)), the mesh "quad" of material 0, and the mesh
// "other" of material 1, with a noise material and a plain one.
class BakeScene : public ::testing::Test {
public:
    static constexpr float kHeight = 0.25f;

    BakeScene() {
        ShaderNode::ResetParameterBlock();
        resource.shading.materials = std::make_shared<Polymorphic<MaterialInstance>>();
        AddMesh("quad", 0);
        AddMesh("other", 1);

        std::shared_ptr<GraphMaterial> noisy = GraphMaterial::Create("noisy");
        GraphNode &surface = *noisy->CreateNode("standard_surface", "s");
        noisy->SetRoot("s");
        // A grey cellular pattern as the base colour, and a fractal noise
        // between two tangent-space directions above the surface (after the
        // normal map's 2 c - 1) as the normal.
        noisy->CreateNode("cell_noise", "grain")->SetValue("tiling", float3{4.0f, 4.0f, 4.0f}, false);
        GraphNode &bumps = *noisy->CreateNode("composite_noise", "bumps");
        bumps.SetValue("tiling", float3{3.0f, 3.0f, 3.0f}, false);
        bumps.SetValue("color1", float3{0.3f, 0.35f, 1.0f}, false);
        bumps.SetValue("color2", float3{0.7f, 0.6f, 1.0f}, false);
        noisy->CreateNode("normal_map", "tilt");
        noisy->ConnectNodes("s", "base_color", "grain", "out");
        noisy->ConnectNodes("tilt", "normal", "bumps", "out");
        noisy->ConnectNodes("s", "normal", "tilt", "out");
        surface.SetValue("metalness", 0.3f, false);
        surface.SetValue("coat", 0.4f, false);
        surface.SetValue("specular_IOR", 1.8f, false);
        surface.SetValue("specular_roughness", 0.35f, false);
        surface.SetValue("subsurface", 0.2f, false);
        surface.SetValue("subsurface_radius", float3{0.5f, 0.25f, 0.125f}, false);
        surface.SetValue("thin_walled", 1, false);
        Add(noisy);

        std::shared_ptr<GraphMaterial> plain = GraphMaterial::Create("plain");
        plain->CreateNode("standard_surface", "s")->SetValue("base", 0.7f, false);
        plain->SetRoot("s");
        Add(plain);
    }

    void Add(const std::shared_ptr<GraphMaterial> &material) {
        materials.push_back(material);
        resource.shading.materials->emplace(material->CreateInstance(&resource, material));
    }

    void AddMesh(const std::string &id, uint32_t material) {
        const float3 corners[] = {{-1.0f, kHeight, 1.0f}, {1.0f, kHeight, 1.0f}, {1.0f, kHeight, -1.0f},
                                  {-1.0f, kHeight, -1.0f}};
        const compute::Triangle triangles[] = {{0, 1, 2}, {0, 2, 3}};
        auto &g = resource.geometry;
        g.meshPositions[id] = std::make_shared<compute::Buffer<float3>>(4);
        g.meshTriangles[id] = std::make_shared<compute::Buffer<compute::Triangle>>(2);
        g.meshVertexAttributes[id] = std::make_shared<compute::Buffer<VertexAttribute>>(6);
        for (uint32_t v = 0; v < 4; ++v) g.meshPositions[id]->write(v, corners[v]);
        for (uint32_t t = 0; t < 2; ++t) {
            g.meshTriangles[id]->write(t, triangles[t]);
            const uint32_t vertex[] = {triangles[t].i0, triangles[t].i1, triangles[t].i2};
            for (uint32_t k = 0; k < 3; ++k) {
                VertexAttribute a{};
                VertexAttributeAccessor accessor{a};
                accessor.set_normal(float3{0.0f, 1.0f, 0.0f});
                accessor.set_tangent(float3{1.0f, 0.0f, 0.0f});
                const float3 p = corners[vertex[k]];
                accessor.set_uv(float2{(p.x + 1.0f) * 0.5f, (p.z + 1.0f) * 0.5f});
                g.meshVertexAttributes[id]->write(3 * t + k, a);
            }
        }
        MeshEntity entity;
        entity.materialIdx = material;
        entity.meshFlags = MESH_ATTRIBUTE_UV | MESH_ATTRIBUTE_NORMAL | MESH_ATTRIBUTE_TANGENT;
        g.meshData.meshEntityRecords[id] = entity;
    }

    std::string Path(size_t material) const {
        return bake::BakeFilePath(folder, bake::HashMaterial(materials[material].get()));
    }

    // Bakes every material; returns what was logged.
    std::string Bake(uint32_t samples) {
        test::LogCapture log;
        compute::Device device;
        bake::BakeMaterials(device, &resource, bake::MakeBakeContext(ShaderNode::Settings(), folder, samples));
        return log.Text();
    }

    static std::string Contents(const std::string &path) {
        std::ifstream in{path, std::ios::binary};
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    test::TempFolder temp;
    std::string folder = temp.Path("bake") + "/"; // made by the first write
    DeviceResource resource;
    std::vector<std::shared_ptr<GraphMaterial>> materials;
};

// The closure of `material` at the shading point of a baked sample of the
// quad, from a plan built here with the render's settings (parameters read
// from the parameter block, where the bake's plan holds them as constants).
struct ReferenceClosure {
    ShaderGlobals sg;
    SurfaceClosure closure{};
};

ReferenceClosure EvaluateAt(const DeviceResource &resource, const MaterialInstance &instance,
                            const bake::BakeSample &sample) {
    ReferenceClosure r;
    r.sg.position = r.sg.objectPosition = sample.position;
    r.sg.uv = sample.uv;
    r.sg.geometricNormal = r.sg.normal = float3{0.0f, 1.0f, 0.0f};
    r.sg.tangent = float3{1.0f, 0.0f, 0.0f};
    ShaderDiagnostics diagnostics{"reference"};
    const ShaderPlan plan = BuildClosurePlan(instance, diagnostics, &resource);
    EXPECT_TRUE(plan.Valid());
    ShadingPoint point;
    point.globals = &r.sg;
    point.closure = &r.closure;
    BindPlanParameters(&resource, point);
    plan.Run(point);
    return r;
}

void ExpectNear(const float3 &a, const float3 &b, float tolerance, const char *what, size_t i) {
    EXPECT_NEAR(a.x, b.x, tolerance) << what << ", sample " << i;
    EXPECT_NEAR(a.y, b.y, tolerance) << what << ", sample " << i;
    EXPECT_NEAR(a.z, b.z, tolerance) << what << ", sample " << i;
}

TEST_F(BakeScene, BakedParametersAreTheClosureOfTheMaterialAtEverySampledPoint) {
    constexpr uint32_t kSamples = 2048;
    const std::string log = Bake(kSamples);
    EXPECT_NE(log.find("finish baking for material noisy, hash=" +
                       std::to_string(bake::HashMaterial(materials[0].get()))),
              std::string::npos)
        << log;
    // Without a noise node the material is logged and not baked.
    EXPECT_NE(log.find("finish baking for material plain, hash=" +
                       std::to_string(bake::HashMaterial(materials[1].get()))),
              std::string::npos)
        << log;
    EXPECT_FALSE(std::filesystem::exists(Path(1)));

    bake::BakeFile file;
    std::string error;
    ASSERT_TRUE(bake::ReadBakeFile(Path(0), file, error)) << error;
    EXPECT_EQ(file.materialHash, bake::HashMaterial(materials[0].get()));
    ASSERT_EQ(file.samples.size(), kSamples);

    const MaterialInstance &instance = *(*resource.shading.materials)[0];
    int cells[4][4] = {};
    double sum = 0.0, sumSquares = 0.0, tilt = 0.0;
    for (size_t i = 0; i < file.samples.size(); ++i) {
        const bake::BakeSample &s = file.samples[i];
        // On the quad, with the uv of its position.
        EXPECT_NEAR(s.position.y, kHeight, 1e-6f) << i;
        ASSERT_LE(std::fabs(s.position.x), 1.0f) << i;
        ASSERT_LE(std::fabs(s.position.z), 1.0f) << i;
        EXPECT_NEAR(s.uv.x, (s.position.x + 1.0f) * 0.5f, 1e-5f) << i;
        EXPECT_NEAR(s.uv.y, (s.position.z + 1.0f) * 0.5f, 1e-5f) << i;
        ++cells[std::min(3, static_cast<int>((s.position.x + 1.0f) * 2.0f))]
               [std::min(3, static_cast<int>((s.position.z + 1.0f) * 2.0f))];

        const ReferenceClosure reference = EvaluateAt(resource, instance, s);
        const SurfaceClosure &c = reference.closure;
        const StandardMaterialParameters &p = s.parameters;
        ExpectNear(p.baseColor, c.baseColor, 1e-5f, "base color", i);
        ExpectNear(p.subsurfaceColor, c.subsurfaceColor, 1e-6f, "subsurface color", i);
        ExpectNear(p.specularColor, c.specularColor, 1e-6f, "specular color", i);
        ExpectNear(p.transmissionColor, c.transmissionColor, 1e-6f, "transmission color", i);
        // The stored normal is the closure's in the point's tangent frame.
        ExpectNear(neural::DecodeShadingNormal(p.tangentNormal, reference.sg), c.normal, 1e-4f, "normal", i);
        // The neural closure's fill gives back the rest of the closure.
        SurfaceClosure decoded{};
        neural::FillClosureFromParameters(p, reference.sg, decoded);
        ExpectNear(decoded.specularBaseSubsurface, c.specularBaseSubsurface, 1e-6f, "lobe weights", i);
        EXPECT_NEAR(decoded.metalnessTransmissionSheen.x, c.metalnessTransmissionSheen.x, 1e-6f) << i;
        EXPECT_NEAR(decoded.metalnessTransmissionSheen.y, c.metalnessTransmissionSheen.y, 1e-6f) << i;
        EXPECT_NEAR(decoded.coat, c.coat, 1e-6f) << i;
        EXPECT_NEAR(decoded.diffuseRoughness, c.diffuseRoughness, 1e-6f) << i;
        EXPECT_NEAR(decoded.coatRoughness, c.coatRoughness, 1e-6f) << i;
        EXPECT_NEAR(decoded.specularRoughness, c.specularRoughness, 1e-6f) << i;
        EXPECT_NEAR(decoded.specularIOR, c.specularIOR, 1e-6f) << i;
        EXPECT_EQ(decoded.solid, c.solid) << i;
        ExpectNear(decoded.subsurfaceRadius, c.subsurfaceRadius, 1e-6f, "subsurface radius", i);
        ExpectNear(decoded.transmissionScatter, c.transmissionScatter, 1e-6f, "transmission scatter", i);
        EXPECT_NEAR(decoded.transmissionDepth, c.transmissionDepth, 1e-6f) << i;
        EXPECT_NEAR(decoded.specularAnisotropy, c.specularAnisotropy, 1e-6f) << i;
        if (::testing::Test::HasFailure()) break; // one sample tells the fault

        sum += p.baseColor.x;
        sumSquares += double{p.baseColor.x} * p.baseColor.x;
        tilt += std::hypot(p.tangentNormal.x, p.tangentNormal.y);
    }
    // The constants the graph set, as the closure holds them.
    const StandardMaterialParameters &first = file.samples[0].parameters;
    EXPECT_NEAR(first.metalness, 0.3f, 1e-6f);
    EXPECT_NEAR(first.coat, 0.4f, 1e-6f);
    EXPECT_NEAR(first.specularIOR, 0.4f, 1e-6f); // (1.8 - 1) / 2
    EXPECT_TRUE(first.thinWalled);
    // The noise does vary over the surface: the comparison above is not one
    // of constants.
    const double n = static_cast<double>(kSamples), mean = sum / n;
    EXPECT_GT(std::sqrt(sumSquares / n - mean * mean), 0.05) << "base color spread";
    EXPECT_GT(tilt / n, 0.02) << "mean tilt of the normal";
    // Uniform over the quad: chi-square of a 4 x 4 grid (15 degrees of
    // freedom; 37.7 has probability 0.001). The draws are fixed, so the
    // figure is the same on every run.
    double chi2 = 0.0;
    for (const auto &row : cells)
        for (const int count : row) chi2 += (count - n / 16.0) * (count - n / 16.0) / (n / 16.0);
    EXPECT_LT(chi2, 37.7);
}

TEST_F(BakeScene, SecondBakeOfAnUnchangedMaterialFindsTheFileAndSkips) {
    Bake(256);
    const std::string first = Contents(Path(0));
    ASSERT_FALSE(first.empty());
    // Nothing is logged for a baked material, and its file stays as it was.
    const std::string again = Bake(256);
    EXPECT_EQ(again.find("noisy"), std::string::npos) << again;
    EXPECT_EQ(Contents(Path(0)), first);
    // A changed value is another material: baked into a file of its own.
    materials[0]->Node("bumps")->SetValue("amplitude", 0.5f, false);
    const std::string changed = Bake(256);
    EXPECT_NE(changed.find("finish baking for material noisy"), std::string::npos) << changed;
    bake::BakeFile file;
    std::string error;
    ASSERT_TRUE(bake::ReadBakeFile(Path(0), file, error)) << error;
    EXPECT_EQ(file.samples.size(), 256u);
    EXPECT_EQ(Contents(Path(0)).size(), first.size());
    EXPECT_NE(Contents(Path(0)), first);
}

// Failures write no file and log their reason instead of the finish line;
// the next bake tries again.
TEST_F(BakeScene, ABakeThatCannotRunWritesNoFileAndSaysWhy) {
    struct Case {
        const char *name;
        std::function<void(BakeScene &)> damage;
        const char *logged;
    };
    const std::vector<Case> cases = {
        {"vertex index beyond the positions",
         [](BakeScene &s) { s.resource.geometry.meshTriangles["quad"]->write(1, compute::Triangle{0, 2, 4}); },
         "bake: mesh quad cannot be baked: triangle 1 names a vertex beyond its 4 positions"},
        {"attributes missing",
         [](BakeScene &s) {
             s.resource.geometry.meshVertexAttributes["quad"] = std::make_shared<compute::Buffer<VertexAttribute>>(3);
         },
         "bake: mesh quad cannot be baked: it has 3 vertex attributes for 2 triangles"},
        {"no device data", [](BakeScene &s) { s.resource.geometry.meshPositions.erase("quad"); },
         "bake: mesh quad has no device data; material noisy not baked"},
        {"folder is a file", [](BakeScene &s) { std::ofstream{s.temp.Path("bake")} << "a file"; },
         "bake: material noisy not baked: bake file"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BakeScene &scene = *this;
        const auto positions = resource.geometry.meshPositions["quad"];
        const auto triangles = resource.geometry.meshTriangles["quad"];
        const auto attributes = resource.geometry.meshVertexAttributes["quad"];
        const compute::Triangle second = triangles->read(1);
        c.damage(scene);
        const std::string log = Bake(64);
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        EXPECT_EQ(log.find("finish baking for material noisy"), std::string::npos) << log;
        EXPECT_FALSE(std::filesystem::is_regular_file(Path(0)));
        // Mended, the same material bakes.
        std::filesystem::remove_all(temp.Path("bake"));
        resource.geometry.meshPositions["quad"] = positions;
        resource.geometry.meshTriangles["quad"] = triangles;
        triangles->write(1, second);
        resource.geometry.meshVertexAttributes["quad"] = attributes;
        EXPECT_NE(Bake(64).find("finish baking for material noisy"), std::string::npos);
        EXPECT_TRUE(std::filesystem::is_regular_file(Path(0)));
        std::filesystem::remove_all(temp.Path("bake"));
    }
}

// The neural handler bakes before it loads: its settings give the folder
// and the samples per mesh.
TEST_F(BakeScene, NeuralHandlerBuildBakesIntoItsBakeFolder) {
    NeuralMaterialSettings settings;
    settings.latentFolder = temp.Path("latents") + "/";
    settings.bakeFolder = folder;
    settings.bakeSamples = 128;
    NeuralMaterialHandler handler{settings};
    compute::Device device;
    compute::Stream stream;
    handler.Build(device, stream, &resource);
    bake::BakeFile file;
    std::string error;
    ASSERT_TRUE(bake::ReadBakeFile(Path(0), file, error)) << error;
    EXPECT_EQ(file.samples.size(), 128u);
    EXPECT_FALSE(std::filesystem::exists(Path(1)));
    EXPECT_EQ(handler.MaterialCount(), 2u);
}

// The default bake folder is the per-user cache folder, not the working
// folder; sample counts outside the file's range are brought inside.
TEST(NeuralMaterialBakeTest, DefaultContextUsesThePrivateCacheFolder) {
    test::TempFolder cache;
    const char *saved = std::getenv("XDG_CACHE_HOME");
    const std::string previous = saved ? saved : "";
    ::setenv("XDG_CACHE_HOME", cache.path.c_str(), 1);
    bake::BakeContext context;
    {
        test::LogCapture log;
        context = bake::MakeBakeContext(ShaderSettings{}, "", 0);
        EXPECT_NE(log.Text().find("bake: 0 samples per mesh is outside 1 to"), std::string::npos);
    }
    if (saved) ::setenv("XDG_CACHE_HOME", previous.c_str(), 1);
    else ::unsetenv("XDG_CACHE_HOME");
    EXPECT_EQ(context.bakeFolder, (cache.path / "orvane" / "neural_bake").string() + "/");
    EXPECT_TRUE(std::filesystem::is_directory(context.bakeFolder));
    EXPECT_TRUE(context.settings.jit);
    EXPECT_EQ(context.samplesPerMesh, 1u);
    EXPECT_EQ(bake::MakeBakeContext(ShaderSettings{}, "x/", bake::kMaxBakeSamples + 1).samplesPerMesh,
              bake::kMaxBakeSamples);
}

} // namespace
} // namespace orvane

// The neural material bake: gating by the bake file's existence (and its
// one log line otherwise), and the shading point the 3-D bake kernel builds
// on a random point of a mesh triangle.

#include "Integrator/Internal/MaterialHandler/GraphMaterialInstance.h"
#include "Integrator/Internal/MaterialHandler/NeuralMaterialBake.h"
#include "Integrator/Internal/MaterialHandler/NeuralMaterialHash.h"
#include "Integrator/Internal/MaterialHandler/NeuralMaterialTestFiles.h"

#include "Internal/Logger.h"
#include "Internal/Utility/PackedVertex.h"
#include "Internal/Records/DeviceResource.h"
#include "Internal/Records/GeometryRecords.h"
#include "Scene/ShaderGraph/GraphMaterial.h"
#include "Scene/ShaderGraph/ShaderNode.h"

#include <orvane/compute/Device.h>

#include <spdlog/sinks/ostream_sink.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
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

} // namespace
} // namespace orvane

// Scene statistics: the memory estimates, the report lines on standard output
// for meshes, curves, textures and UDIM tiles, and the total printed at the
// end.

#include "Scene/SceneTestSupport.h"
#include "Internal/Support/LogCapture.h"

#include "Scene/Curve.h"
#include "Scene/ShaderGraph/GraphMaterial.h"
#include "Scene/Light.h"
#include "Scene/Mesh.h"
#include "Scene/SceneStatistics.h"
#include "Scene/Textures/Texture.h"

#include <sstream>

namespace orvane {
namespace {

using compute::float3;

// The information lines of a capture made with the pattern "%l %v": what the
// statistics log (other messages, such as a missing file's, are left out).
std::vector<std::string> LinesOf(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in{text};
    // The level word and its space take five characters, so substr(5) leaves the bare message. A
    // logged empty message arrives as "info " and becomes an empty string, which the report test
    // expects just before the total.
    for (std::string line; std::getline(in, line);)
        if (line.rfind("info ", 0) == 0) lines.push_back(line.substr(5));
    return lines;
}

// Fills just the two arrays the size estimate is tested against: zeroed vertices and the per-face
// vertex counts. No indices are set, so the result suits measuring, not rendering.
std::shared_ptr<Mesh> MeshWith(const std::string &id, size_t vertexCount, std::vector<uint32_t> faceCounts) {
    auto mesh = std::make_shared<Mesh>(id);
    mesh->vertices.resize(vertexCount, float3{0.0f, 0.0f, 0.0f});
    mesh->faceVertexCounts = std::move(faceCounts);
    return mesh;
}

TEST(SceneStatistics, MeshAndCurveEstimates) {
    struct Case {
        size_t vertices;
        std::vector<uint32_t> faces;
        uint64_t bytes;
    };
    // The estimate is 16 bytes a vertex plus 28 a triangle, where a face of n vertices makes n - 2
    // triangles. One triangle gives 3 * 16 + 28 = 76. Faces of 4, 5 and 2 vertices give 2 + 3 + 0
    // = 5 triangles, so 144 + 140 = 284.
    for (const Case &c : {Case{3, {3}, 76}, Case{9, {4, 5, 2}, 9 * 16 + 5 * 28}, Case{0, {}, 0}}) {
        const auto mesh = MeshWith("m", c.vertices, c.faces);
        EXPECT_EQ(GetMeshMemoryUsageInBytes(mesh.get()), c.bytes);
    }
    EXPECT_EQ(GetMeshMemoryUsageInBytes(nullptr), 0u);

    Curve curve("c");
    EXPECT_EQ(GetCurveMemoryUsageInBytes(&curve), 240u);
    curve.controlPoints.reserve(10);
    curve.strandSizes.reserve(3);
    // The estimate follows the allocated capacity, not the number of elements, since both arrays
    // are still empty here. reserve may allocate more than asked, so the test reads capacity()
    // back; with exactly 10 and 3 it would be 240 + 160 + 12 = 412.
    EXPECT_EQ(GetCurveMemoryUsageInBytes(&curve), 240u + 16u * curve.controlPoints.capacity() +
                                                      4u * curve.strandSizes.capacity());
    EXPECT_DOUBLE_EQ(BytesToKilobytes(1536), 1.5);
    EXPECT_DOUBLE_EQ(BytesToMegabytes(3u << 20), 3.0);
}

TEST(SceneStatistics, ReportLinesAndTotal) {
    test::PrivateTempFolder folder;
    const std::string png = test::WritePng(folder.Path("wood.png"), 8, 8);
    // Tiles 1001 and 1002 are expected in the report; 0999 and 1991 lie just outside the accepted
    // range and must give no line.
    for (const char *tile : {"tile.1001.png", "tile.1002.png", "tile.0999.png", "tile.1991.png"})
        test::WritePng(folder.Path(tile), 4, 4);
    const std::string missing = folder.Path("missing.png");
    const uint64_t pngBytes = Texture::LoadTexture(png, false, 16384, "")->SizeInBytes();
    const uint64_t tileBytes = Texture::LoadTexture(folder.Path("tile.1001.png"), false, 16384, "")->SizeInBytes();
    // Uses default stream formatting, six significant digits, because the report lines are
    // compared as text: 76 / 1024 = 0.07421875 is printed as 0.0742188.
    const auto kb = [](uint64_t bytes) {
        std::ostringstream out;
        out << BytesToKilobytes(bytes);
        return out.str();
    };

    std::vector<std::string> lines;
    {
        test::LogCapture log("%l %v");
        {
            // The inner block ends the life of stats before the capture is read, because the total
            // is printed at that point. The capture itself must outlive stats to receive it.
            SceneStatistics stats;
            EXPECT_FALSE(stats.TextureCompression());
            stats.AddMesh(MeshWith("tri", 3, {3}));
            auto refined = MeshWith("refined", 9, {4, 5, 2});
            // The level shows up in the line as subdiv=2 but does not scale the size, which stays
            // at 284 bytes, or 0.277344 kilobytes.
            refined->subdivisionLevel = 2;
            stats.AddMesh(refined);
            stats.AddCurve(std::make_shared<Curve>("strands"));
            stats.AddLight(Light::CreateLight("lamp"));
            stats.LoadTexture(png, Scene::TEXTURE_PURPOSE_SURFACE);
            stats.LoadTexture(png, Scene::TEXTURE_PURPOSE_SURFACE); // measured once
            stats.LoadTexture(missing, Scene::TEXTURE_PURPOSE_LIGHT);
            stats.LoadTexture(folder.Path("tile.<UDIM>.png"), Scene::TEXTURE_PURPOSE_SURFACE);
            // The objects were measured and reported but not kept, so the scene still holds none
            // of them.
            EXPECT_FALSE(stats.HasMesh());
            EXPECT_FALSE(stats.HasCurve());
            EXPECT_FALSE(stats.HasLight());
            // The light adds nothing. The missing texture counts as 64 bytes, the repeated PNG
            // counts once, and the UDIM pattern adds one share for each of its two tiles.
            EXPECT_EQ(stats.TotalBytes(), 76u + 284u + 240u + pngBytes + 64u + 2u * tileBytes);
        }
        lines = LinesOf(log.Text());
    }
    const double total = BytesToMegabytes(76u + 284u + 240u + pngBytes + 64u + 2u * tileBytes);
    std::ostringstream totalText;
    totalText << total;
    // The order matters: lines follow the order of the calls, with the tiles ascending, then an
    // empty line and the total.
    const std::vector<std::string> expected{
        "mesh,tri,0.0742188,subdiv=0",
        "mesh,refined,0.277344,subdiv=2",
        "curve,strands,0.234375",
        "tex," + png + "," + kb(pngBytes) + ", type=8|res={8|8}",
        "tex," + missing + ",0.0625, type=1023|res={4|4}",
        "tex," + folder.Path("tile.1001.png") + "," + kb(tileBytes) + ", type=8|res={4|4}",
        "tex," + folder.Path("tile.1002.png") + "," + kb(tileBytes) + ", type=8|res={4|4}",
        "",
        "total size in megabytes: " + totalText.str(),
    };
    EXPECT_EQ(lines, expected);
}

TEST(SceneStatistics, OneMebibytePrintsOne) {
    test::LogCapture log("%l %v");
    {
        SceneStatistics stats;
        // 65536 vertices at 16 bytes are exactly 1048576 bytes, and without faces nothing is added
        // to them.
        stats.AddMesh(MeshWith("big", 65536, {}));
    }
    const std::vector<std::string> lines = LinesOf(log.Text());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "total size in megabytes: 1");
}

TEST(SceneStatistics, MaterialsAreStoredForTheirTextures) {
    SceneStatistics stats;
    // Clears whatever construction has set, so the last check sees the effect of AddMaterial
    // alone.
    stats.ClearModifyFlags();
    stats.AddMaterial(std::shared_ptr<Material>(GraphMaterial::Create("kept")));
    std::vector<std::shared_ptr<const Material>> materials;
    stats.GetAllMaterials(materials);
    EXPECT_EQ(materials.size(), 2u); // with "default"
    EXPECT_EQ(stats.GetModifyFlag(), Scene::MODIFY_NONE);
}

} // namespace
} // namespace orvane

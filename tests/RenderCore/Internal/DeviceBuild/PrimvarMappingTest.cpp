/*
 * Maps primvars of a small polygon mesh to its triangles on the device and compares the result
 * byte by byte with a lookup done on the host. SetUp triangulates the faces once per test and
 * leaves two buffers: triangles with vertex indices and corners with positions in the face index
 * list. The loaders read one or the other depending on how a primvar varies. The last test needs
 * no device; it checks the coverage rule that a primvar has to meet before it is mapped.
 */
#include "RenderCore/Internal/DeviceBuild/PrimvarMapping.h"

#include "RenderCore/Internal/DeviceBuild/MeshBuildTestSupport.h"
#include "RenderCore/Internal/DeviceBuild/MeshBuildContext.h"
#include "RenderCore/Internal/DeviceBuild/MeshResource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

// A quad, a triangle and a pentagon over 9 vertices, the quad's corners not
// in vertex order, triangulated on the device as the mesh build does it.
class PrimvarMappingTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::vector<float3> p = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0},
                                       {3, 0, 0}, {4, 1, 0}, {3, 2, 0}, {2, 1, 0}};
        // Face sizes 4, 3 and 5 give 2 + 1 + 3 = 6 triangles, and this total sizes both output
        // buffers.
        faces = BuildFaceTable(sizes);
        positions = UploadBuffer(stream, p);
        faceRanges = UploadBuffer(stream, faces.ranges);
        faceIndices = UploadBuffer(stream, indices);
        faceSizes = UploadBuffer(stream, sizes);
        triangles = TestDevice().create_buffer<Triangle>(faces.triangleCount);
        corners = TestDevice().create_buffer<Triangle>(faces.triangleCount);
        // One thread per face. The kernel writes every triangle twice, as vertex indices and as
        // corner indices, so that values per vertex and values per corner can follow the same
        // triangulation.
        stream << context.earClipping(false, faceRanges.view(), faceIndices.view(), faceSizes.view(), triangles.view(),
                                      corners.view(), positions.view(), 3u)
                      .dispatch(3u);
        // The tests download these buffers through their views alone, so the dispatch has to be
        // finished before SetUp returns.
        stream.synchronize();
    }

    // Element e of a primvar of `type`: recognisable bytes per element.
    static std::vector<uint8_t> Values(PrimvarDataType type, size_t count) {
        const size_t size = PrimvarElementSize(type);
        std::vector<uint8_t> bytes(count * size);
        for (size_t e = 0; e < count; ++e) {
            if (type == PrimvarDataType::UInt) {
                // Integers get their own pattern, so that a loader that handled them as floats by
                // value would be noticed.
                const uint32_t v = 1000u + 7u * static_cast<uint32_t>(e);
                std::memcpy(&bytes[e * size], &v, 4);
            } else {
                for (size_t c = 0; c < size / 4; ++c) {
                    const float v = static_cast<float>(e) * 10.0f + static_cast<float>(c) + 0.25f;
                    std::memcpy(&bytes[e * size + 4 * c], &v, 4);
                }
            }
        }
        return bytes;
    }

    // The bytes a mapped element must hold: all of it, but the first 12 of a
    // three-float element.
    static size_t Significant(PrimvarDataType type) {
        return type == PrimvarDataType::Float3 ? 12u : PrimvarElementSize(type);
    }

    std::vector<uint32_t> sizes = {4, 3, 5};
    // The quad starts at vertex 3, so corner 0 is vertex 3 and corner 1 is vertex 0. If vertex and
    // corner indices were confused, the values would come out different.
    std::vector<uint32_t> indices = {3, 0, 1, 2, 1, 4, 8, 4, 5, 6, 7, 8};
    FaceTable faces;
    compute::Stream stream = TestDevice().create_stream();
    MeshBuildContext context{TestDevice()};
    compute::Buffer<float3> positions;
    compute::Buffer<uint2> faceRanges;
    compute::Buffer<uint32_t> faceIndices, faceSizes;
    compute::Buffer<Triangle> triangles, corners;
};

TEST_F(PrimvarMappingTest, EveryLayoutAndValueTypeMatchesTheHostReference) {
    // The expected elements come from the triangulation that the device produced. This test thus
    // checks the mapping only and does not depend on which diagonals ear clipping chose.
    const std::vector<Triangle> vt = Download(triangles.view());
    const std::vector<Triangle> ct = Download(corners.view());
    const uint32_t T = faces.triangleCount;
    ASSERT_EQ(T, 2u + 1u + 3u);
    const PrimvarDataType types[] = {PrimvarDataType::Float, PrimvarDataType::Float2, PrimvarDataType::Float3,
                                     PrimvarDataType::Float4, PrimvarDataType::UInt};
    const PrimvarVaryingType varyings[] = {PrimvarVaryingType::Uniform, PrimvarVaryingType::PerVertex,
                                           PrimvarVaryingType::FaceVarying};
    for (const PrimvarVaryingType varying : varyings) {
        for (const PrimvarDataType type : types) {
            const size_t size = PrimvarElementSize(type);
            // One value per face, per vertex or per corner: 3, 9 or 12.
            const size_t count = varying == PrimvarVaryingType::Uniform     ? 3u
                                 : varying == PrimvarVaryingType::PerVertex ? 9u
                                                                            : indices.size();
            Primvar primvar{varying, type, static_cast<uint32_t>(count)};
            primvar.data = Values(type, count);
            // The arguments after the primvar are the numbers of faces, corners and vertices.
            ASSERT_TRUE(PrimvarCoversMesh(primvar, 3, 12, 9));

            compute::ByteBuffer mapped;
            std::vector<uint32_t> expectedElement; // the source element of every destination slot
            if (varying == PrimvarVaryingType::Uniform) {
                mapped = LoadFaceUniformPrimvar(context, stream, primvar, faceRanges.view(), faceSizes.view(), T);
                // A uniform primvar yields one element per triangle, naming the face it was cut
                // from: two from the quad, one from the triangle and three from the pentagon. The
                // other two layouts yield three per triangle, 18 in all.
                expectedElement = {0, 0, 1, 2, 2, 2};
            } else if (varying == PrimvarVaryingType::PerVertex) {
                mapped = LoadVertexPrimvar(context, stream, primvar, triangles.view());
                for (const Triangle &t : vt) expectedElement.insert(expectedElement.end(), {t.i0, t.i1, t.i2});
            } else {
                mapped = LoadFaceVaryingPrimvar(context, stream, primvar, corners.view());
                for (const Triangle &t : ct) expectedElement.insert(expectedElement.end(), {t.i0, t.i1, t.i2});
            }
            const std::string what = "varying " + std::to_string(static_cast<int>(varying)) + " type " +
                                     std::to_string(static_cast<int>(type));
            // Has to hold before the loop, which would otherwise read past the end of the mapped
            // bytes.
            ASSERT_EQ(mapped.size(), expectedElement.size() * size) << what;
            // Slots are laid out at the full element size even where fewer bytes are compared, so
            // both offsets use size and only the length uses Significant.
            for (size_t slot = 0; slot < expectedElement.size(); ++slot)
                EXPECT_EQ(std::memcmp(mapped.data() + slot * size, &primvar.data[expectedElement[slot] * size],
                                      Significant(type)),
                          0)
                    << what << " slot " << slot;
        }
    }
}

TEST_F(PrimvarMappingTest, IndexedFaceVaryingValuesGoThroughTheIndexList) {
    // Four stored float2 values; corner 5 names a value past the end and reads zero.
    Primvar primvar = MakePrimvar<float2>(PrimvarVaryingType::FaceVarying, PrimvarDataType::Float2,
                                          {{1, 2}, {3, 4}, {5, 6}, {7, 8}});
    // One index per corner, 12 in all, although only four values are stored. Corner 5 belongs to
    // the three-sided face, whose single triangle uses all its corners, so the index 99 is reached
    // under any triangulation.
    primvar.indices = {3, 2, 1, 0, 0, 99, 1, 2, 3, 3, 2, 1};
    const compute::ByteBuffer mapped = LoadFaceVaryingPrimvar(context, stream, primvar, corners.view());
    const std::vector<Triangle> ct = Download(corners.view());
    const std::vector<float2> values = {{1, 2}, {3, 4}, {5, 6}, {7, 8}};
    for (size_t t = 0; t < ct.size(); ++t) {
        const uint32_t c[3] = {ct[t].i0, ct[t].i1, ct[t].i2};
        for (int k = 0; k < 3; ++k) {
            // Two lookups in a row: the triangle's corner selects an entry of the index list, and
            // that entry selects the value. Corner 0 has index 3 and reads (7, 8).
            const uint32_t index = primvar.indices[c[k]];
            const float2 expected = index < values.size() ? values[index] : float2{0, 0};
            // Slots are packed as three per triangle, so corner 2 of triangle 1 is slot 5, at byte
            // 40.
            const float2 got = mapped.read<float2>((3 * t + k) * sizeof(float2));
            EXPECT_EQ(got.x, expected.x) << t << "," << k;
            EXPECT_EQ(got.y, expected.y) << t << "," << k;
        }
    }
}

// Checks the element count that each layout needs: exactly one for a constant, and enough for the
// faces, vertices or corners otherwise.
TEST(PrimvarCoverageTest, ShortOrMistypedPrimvarsAreRefused) {
    // A mesh of 2 faces, 7 corners and 5 vertices.
    struct Case {
        PrimvarVaryingType varying;
        PrimvarDataType type;
        uint32_t count;
        std::vector<uint32_t> indices;
        bool covers;
    };
    // With an index list it is the list that must reach all 7 corners: one value with seven
    // indices is accepted, while seven values with two indices are refused. The last row casts 7
    // to a type that is none of the known ones, and is refused although its count would do.
    const Case cases[] = {
        {PrimvarVaryingType::Constant, PrimvarDataType::Float3, 1, {}, true},
        {PrimvarVaryingType::Constant, PrimvarDataType::Float, 2, {}, false},
        {PrimvarVaryingType::Instance, PrimvarDataType::Float, 1, {}, true},
        {PrimvarVaryingType::Uniform, PrimvarDataType::UInt, 2, {}, true},
        {PrimvarVaryingType::Uniform, PrimvarDataType::UInt, 1, {}, false},
        {PrimvarVaryingType::PerVertex, PrimvarDataType::Float4, 5, {}, true},
        {PrimvarVaryingType::PerVertex, PrimvarDataType::Float4, 4, {}, false},
        {PrimvarVaryingType::FaceVarying, PrimvarDataType::Float2, 7, {}, true},
        {PrimvarVaryingType::FaceVarying, PrimvarDataType::Float2, 1, {0, 0, 0, 0, 0, 0, 0}, true},
        {PrimvarVaryingType::FaceVarying, PrimvarDataType::Float2, 7, {0, 1}, false},
        {PrimvarVaryingType::PerVertex, static_cast<PrimvarDataType>(7), 5, {}, false},
    };
    for (const Case &c : cases) {
        Primvar p{c.varying, c.type, c.count};
        p.indices = c.indices;
        EXPECT_EQ(PrimvarCoversMesh(p, 2, 7, 5), c.covers)
            << static_cast<int>(c.varying) << " " << static_cast<int>(c.type) << " " << c.count;
    }
    // numElements beyond the stored bytes does not count.
    Primvar shortData{PrimvarVaryingType::PerVertex, PrimvarDataType::Float, 5};
    // Eight bytes hold two floats, short of the five that the primvar claims and the mesh needs.
    shortData.data.resize(8);
    EXPECT_FALSE(PrimvarCoversMesh(shortData, 2, 7, 5));
}

} // namespace
} // namespace orvane::test

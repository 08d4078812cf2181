/*
 * Checks mesh defaults, world bounds and the caching of those bounds. Each bounds case starts from
 * the same two-vertex mesh, places it with translation-only matrices and compares the resulting
 * box exactly. Placement comes from the instance list or from the motion sample at time 0. Since
 * bounds are cached, a mesh has to be fully set up before its first bounds query, or be marked
 * modified afterwards.
 */
#include "Scene/Mesh.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using compute::float3;

// Row 3 holds the offset; the other rows keep the defaults of a new transform.
TransformMatrix Translation(float x, float y, float z) {
    TransformMatrix t;
    t.matrix[3] = {x, y, z, 1.0f};
    return t;
}

// Exact float comparison works because the inputs are small whole numbers that add without
// rounding.
void ExpectBounds(const Bounds &b, float3 lo, float3 hi, const char *what) {
    const auto &[l, h] = b;
    EXPECT_TRUE(l.x == lo.x && l.y == lo.y && l.z == lo.z) << what << ": min " << l.x << " " << l.y << " " << l.z;
    EXPECT_TRUE(h.x == hi.x && h.y == hi.y && h.z == hi.z) << what << ": max " << h.x << " " << h.y << " " << h.z;
}

Mesh TwoVertexMesh() {
    Mesh mesh("m");
    mesh.vertices = {{0.0f, 0.0f, 0.0f}, {1.0f, 2.0f, 3.0f}};
    return mesh;
}

TEST(Mesh, DefaultsOfANewMesh) {
    const Mesh mesh("m");
    EXPECT_EQ(mesh.subdivisionLevel, 0);
    EXPECT_EQ(mesh.subdivisionScheme, 1);
    EXPECT_FLOAT_EQ(mesh.adaptiveDicingRate, 0.01f);
    EXPECT_FLOAT_EQ(mesh.displacementScale, 1.0f);
    EXPECT_TRUE(mesh.visible && mesh.leftHanded);
    EXPECT_FALSE(mesh.treatAsVolume || mesh.adaptiveSubdivision);
    EXPECT_EQ(mesh.visibilityMask, RAY_MASK_ALL);
    EXPECT_EQ(mesh.auxiliaryName, "default");
    EXPECT_EQ(sizeof(TransformMatrix), 112u);
    const TransformMatrix t;
    EXPECT_EQ(t.rotation.w, 1.0f);
    EXPECT_EQ(t.scale.y, 1.0f);
    EXPECT_EQ(t.matrix[2].z, 1.0f);
}

TEST(Mesh, BoundsOverInstancesAndTheTimeZeroSample) {
    Mesh plain = TwoVertexMesh();
    ExpectBounds(plain.GetBounds(), {0, 0, 0}, {1, 2, 3}, "no transform");
    EXPECT_TRUE(plain.motionTransforms.empty()) << "the motion map must not gain an entry";

    Mesh instanced = TwoVertexMesh();
    instanced.instanceTransforms = {Translation(10, 0, 0), Translation(-10, 0, 0)};
    // The union of x ranges 10..11 and -10..-9 gives -10..11.
    ExpectBounds(instanced.GetBounds(), {-10, 0, 0}, {11, 2, 3}, "two instances");
    std::vector<Bounds> all;
    instanced.GetAllBounds(all);
    ASSERT_EQ(all.size(), 2u);
    ExpectBounds(all[0], {10, 0, 0}, {11, 2, 3}, "instance 0");
    ExpectBounds(all[1], {-10, 0, 0}, {-9, 2, 3}, "instance 1");

    Mesh moving = TwoVertexMesh();
    moving.motionTransforms[0.0f] = Translation(5, 0, 0);
    moving.motionTransforms[1.0f] = Translation(50, 0, 0);
    // Including the time-1 sample would push the maximum x to 51.
    ExpectBounds(moving.GetBounds(), {5, 0, 0}, {6, 2, 3}, "time-0 sample only");

    std::vector<Bounds> none;
    // Without instance transforms the list stays empty, even though GetBounds returns a box.
    plain.GetAllBounds(none);
    EXPECT_TRUE(none.empty());

    const Mesh empty("e");
    ExpectBounds(empty.GetBounds(), float3{-1e9f}, float3{1e9f}, "no vertices");
}

TEST(Mesh, BoundsAreCachedUntilTheMeshIsMarkedModified) {
    Mesh mesh = TwoVertexMesh();
    const Mesh &view = mesh; // the device build reads meshes through const pointers
    ExpectBounds(view.GetBounds(), {0, 0, 0}, {1, 2, 3}, "first");
    mesh.vertices[1] = {4.0f, 4.0f, 4.0f};
    mesh.instanceTransforms = {Translation(1, 0, 0)};
    ExpectBounds(view.GetBounds(), {0, 0, 0}, {1, 2, 3}, "cached");
    mesh.MarkModified();
    // Vertex 4 plus offset 1 gives 5, so both edits arrive together.
    ExpectBounds(view.GetBounds(), {1, 0, 0}, {5, 4, 4}, "after MarkModified");
}

} // namespace
} // namespace orvane

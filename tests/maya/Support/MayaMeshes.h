#pragma once
// Mesh shapes for the fake Maya: Maya's unit cube and a tilted quad.

#include "FakeMaya.h"

#include "Scene/Mesh.h"

#include <memory>
#include <string>
#include <vector>

namespace orvane::test {

// Maya's polyCube: 8 points, 6 quads in Maya's face order, one uv set "map1"
// whose four corners every face uses.
inline fakemaya::MeshData CubeData() {
    fakemaya::MeshData m;
    m.points = {{-0.5, -0.5, 0.5}, {0.5, -0.5, 0.5}, {-0.5, 0.5, 0.5}, {0.5, 0.5, 0.5},
                {-0.5, 0.5, -0.5}, {0.5, 0.5, -0.5}, {-0.5, -0.5, -0.5}, {0.5, -0.5, -0.5}};
    m.counts = {4, 4, 4, 4, 4, 4};
    m.vertices = {0, 1, 3, 2, 2, 3, 5, 4, 4, 5, 7, 6, 6, 7, 1, 0, 1, 7, 5, 3, 6, 0, 2, 4};
    fakemaya::UVSet uv;
    uv.name = "map1";
    uv.u = {0, 1, 1, 0};
    uv.v = {0, 0, 1, 1};
    uv.counts = {4, 4, 4, 4, 4, 4};
    for (int f = 0; f < 6; ++f) uv.ids.insert(uv.ids.end(), {0, 1, 2, 3});
    m.uvSets = {uv};
    return m;
}

// One quad, 1 wide and 1 deep, facing up and towards +z: (0, 1, 1) / sqrt 2.
inline fakemaya::MeshData TiltedQuadData() {
    fakemaya::MeshData m;
    m.points = {{-0.5, -0.5, 0.5}, {0.5, -0.5, 0.5}, {0.5, 0.5, -0.5}, {-0.5, 0.5, -0.5}};
    m.counts = {4};
    m.vertices = {0, 1, 2, 3};
    return m;
}

// The tilted quad as the core builds it from the Maya mesh (the default
// material), placed once at each of `offsets`: the reference renders' side.
inline std::shared_ptr<Mesh> CoreTiltedQuad(const std::string &name, const std::vector<compute::float3> &offsets) {
    auto mesh = std::make_shared<Mesh>(name);
    for (const MPoint &p : TiltedQuadData().points)
        mesh->vertices.push_back(compute::float3{float(p.x), float(p.y), float(p.z)});
    mesh->faceVertexCounts = {4u};
    mesh->faceVertexIndices = {0u, 1u, 2u, 3u};
    mesh->leftHanded = false;
    mesh->materialId = "default";
    for (const compute::float3 &offset : offsets) {
        TransformMatrix t;
        t.matrix = compute::translation(offset);
        t.translation = offset;
        mesh->instanceTransforms.push_back(t);
    }
    return mesh;
}

// A mesh shape with `data` under a new transform placed at `at`.
inline MObject AddMesh(const std::string &name, const fakemaya::MeshData &data, const MMatrix &at = MMatrix()) {
    MObject transform = fakemaya::CreateNode("transform", name);
    fakemaya::SetMatrix(transform, at);
    MObject shape = fakemaya::CreateNode("mesh", name + "Shape", transform);
    fakemaya::SetMeshData(shape, data);
    return shape;
}

inline MMatrix Translation(double x, double y, double z) {
    MMatrix m;
    m[3][0] = x;
    m[3][1] = y;
    m[3][2] = z;
    return m;
}

// A shading engine fed by a shader node of `shaderName` into `slot`.
inline MObject AddShadingEngine(const std::string &name, const std::string &shaderName,
                                const std::string &slot = "surfaceShader") {
    MObject engine = fakemaya::CreateNode("shadingEngine", name);
    MObject shader = fakemaya::CreateNode("lambert", shaderName);
    fakemaya::Connect(shader, "outColor", engine, slot);
    return engine;
}

} // namespace orvane::test

#pragma once
// Subdivision of a Mesh with OpenSubdiv's Far and Sdc layers: the
// interpolation elements the refiners work on, and the three functions that
// carry primvars over to refined topology (per face, per vertex, per face
// corner). Mesh::SubdivideUniformly and Mesh::SubdivideAdaptively use them; only
// MeshSubdivision.cpp includes this header, so OpenSubdiv stays out of Mesh.h.

#include "Scene/Mesh.h"

#include <opensubdiv/far/primvarRefiner.h>
#include <opensubdiv/far/topologyDescriptor.h>
#include <opensubdiv/sdc/options.h>
#include <opensubdiv/sdc/types.h>

#include <cstdint>
#include <vector>

// One float (Float primvars).
struct FVarFloat {
    float value;
    void Clear() { value = 0.0f; }
    void AddWithWeight(const FVarFloat &src, float weight) { value += weight * src.value; }
};

// Two floats (Float2 primvars, texture coordinates).
struct FVarVertexUV {
    float u, v;
    void Clear() { u = v = 0.0f; }
    void AddWithWeight(const FVarVertexUV &src, float weight) {
        u += weight * src.u;
        v += weight * src.v;
    }
};

// Positions and Float3/Float4 primvars in a 16-byte slot. The fourth float is
// carried too, so a Float4 primvar is interpolated in all its components and
// the padding of a float3 (loaded as 0) stays 0.
struct Vertex {
    float x, y, z, w;
    void Clear() { x = y = z = w = 0.0f; }
    void AddWithWeight(const Vertex &src, float weight) {
        x += weight * src.x;
        y += weight * src.y;
        z += weight * src.z;
        w += weight * src.w;
    }
};

// Gives each refined face the value of the base face it comes from
// (`baseFaces`, one entry per refined face); base faces past the primvar's
// values get zero bytes. T gives the element size (uint32_t, float, float2,
// float4).
template <typename T>
void SubdivideFaceUniformPrimvar(const std::vector<uint32_t> &baseFaces, orvane::Primvar &primvar);

// Refines a face-varying primvar with a second refiner built from `descriptor`
// (whose face-varying channel it sets) to one value per corner of the refined
// faces that are not holes, without indices. T is the element type, Element the interpolation element
// (float/FVarFloat, float2/FVarVertexUV, float3 or float4/Vertex). A primvar
// whose values or indices do not match the corners keeps its values.
template <typename T, typename Element>
void SubdivideFaceVaryingPrimvar(unsigned level, orvane::Primvar &primvar,
                                 OpenSubdiv::Far::TopologyDescriptor &descriptor, OpenSubdiv::Sdc::SchemeType scheme,
                                 const OpenSubdiv::Sdc::Options &options);

// Interpolates a per-vertex primvar to the vertices of `level`, by the
// scheme's rules or, when `linear`, linearly over each face; padding it with
// zeros first when it has fewer values than the base mesh has vertices.
template <typename T, typename Element>
void SubdivideVertexPrimvar(unsigned level, orvane::Primvar &primvar,
                            const OpenSubdiv::Far::PrimvarRefiner &refiner, bool linear);

#pragma once
// The parts of a hit's shading record (ShaderGlobals) that its fill may leave
// out when nothing at the hit reads them: the fill mask of FillShaderGlobal.
// A shading plan says which parts its steps read (ShaderPlan::RecordReads), a
// material handler the union over its plans, and a kernel fills the union of
// what its materials and its own steps read. Parts not listed here are always
// filled.
//
// A part left out is not left stale: the fill writes what a hit without that
// part writes, so a reader that should have asked for it sees a plain value
// rather than the previous hit's.

namespace orvane {

enum ShadingRecordPart : unsigned {
    // The triangle fill at all (mesh, vertices, normals, material); without
    // it a triangle hit gets only the part every hit writes.
    kRecordTriangle = 1u << 0,
    // A triangle's texture coordinates (uv) and its texture coordinates per
    // world unit (uvPerWorld, and so the texture footprint coneWidth). Left
    // out: uv (0.5, 0.5) and uvPerWorld 0, as on a mesh without uvs.
    kRecordUV = 1u << 1,
    kRecordAll = 0xFFFFFFFFu,
};

} // namespace orvane

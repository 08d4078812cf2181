#pragma once
// The names under which the delegate stores a prim's primvars on its core
// geometry, and under which every material reader looks them up: one
// decision that the geometry side (HdKsPrimvars.h, the instancer) and the
// material side (primvar readers of every kind) both call.
//
// A primvar is stored under its own USD name, texture coordinates of any
// name among them, but for two that the core reserves: the hit's texture
// coordinates ("uv", which the core reads a hit's uv and tangents from) and
// the shading normals ("normal"). USD's primary set (the name
// UsdUtilsGetPrimaryUVSetName() gives, "st"), "st" and "uv" are the hit's
// texture coordinates; "normals" are the shading normals. A prim whose hits
// read another set (one named "UVMap", say, and none named "st") keeps that
// set under its own name for its readers and, where the prim's hits read a
// uv, once more as "uv".

#include <pxr/imaging/hd/sceneDelegate.h>

#include <string>
#include <vector>

namespace HdKsPrimvarNames {

// The core's names of the hit's texture coordinates and of the shading
// normals.
inline constexpr const char *kHitUV = "uv";
inline constexpr const char *kNormal = "normal";

// The stored name of the primvar USD names `name`, and the name a reader
// whose varname is `name` looks up.
std::string Stored(const std::string &name);

// Whether a reader of `name` reads the hit's texture coordinates.
bool IsHitUV(const std::string &name);

// Of a prim's primvars, the set its hits read as their uv: the one stored
// as the hit's texture coordinates (USD's primary set first, then "st", then
// "uv"); without one, the first set of the texture-coordinate role, else the
// first whose name holds "texcoord". Constant primvars are none; empty when
// the prim has no set.
PXR_NS::TfToken HitSet(const std::vector<PXR_NS::HdPrimvarDescriptor> &descriptors);

} // namespace HdKsPrimvarNames

#pragma once
// How a USD mesh's surface reaches the core mesh: the core scheme of the mesh
// schema's subdivisionScheme, its subdivision tags (interpolateBoundary,
// faceVaryingLinearInterpolation, triangleSubdivisionRule, creases, corners,
// holes) in the core's terms, and the faceted normals that a polygonal mesh
// without authored normals is shaded with, as the schema asks.

#include "Scene/Mesh.h"
#include "Scene/Primvar.h"
#include "Scene/SubdivisionTags.h"

#include <pxr/base/tf/token.h>
#include <pxr/base/vt/types.h>
#include <pxr/imaging/pxOsd/subdivTags.h>
#include <pxr/usd/sdf/path.h>

#include <cstdint>

namespace HdKsMeshSurface {

// The core scheme of a subdivisionScheme token: 0 for "none", 1 Catmull-Clark,
// 2 Loop, 3 bilinear. Another token is reported with the prim's path and
// taken as Catmull-Clark, the schema's fallback.
int32_t SchemeOf(const PXR_NS::TfToken &scheme, const PXR_NS::SdfPath &id);

// The core's tags of Hydra's subdivision tags and hole indices. Rules come by
// their tokens; an empty token takes the schema's fallback and an unknown one
// is reported and takes it too. Creases become one sharpness per edge (USD
// gives one per crease or one per edge); crease lengths, indices and
// sharpness values that do not fit together are reported with the prim's
// path and the creases left out. Indices are handed on as they are: the
// core's subdivision checks them against the mesh.
orvane::SubdivisionTags TagsOf(const PXR_NS::PxOsdSubdivTags &tags, const PXR_NS::VtIntArray &holes,
                               const PXR_NS::SdfPath &id);

// One normal per face, shared by its corners: an indexed face-varying Float3
// primvar. Each is the face's Newell normal (the sum of its edges' cross
// products, so non-planar and concave faces get their mean plane), pointing
// the way the faces turn (reversed for left-handed meshes), as the device's
// triangles face; a face of no area gets +z.
orvane::Primvar FacetedNormals(const orvane::Mesh &mesh);

} // namespace HdKsMeshSurface

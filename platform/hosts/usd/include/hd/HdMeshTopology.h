/*
 * Passes a mesh's faces as flat arrays, with the subsets that bind materials to some of the faces.
 * The constructor leaves the subsets empty; they are added afterwards with SetGeomSubsets. The
 * arrays are not checked against each other.
 */
#pragma once
// A mesh's topology as Hydra hands it over: scheme, orientation, faces and
// geometry subsets.

#include "sdf/SdfPath.h"
#include "tf/TfToken.h"
#include "vt/VtArray.h"

#include <vector>

struct HdGeomSubset {
    enum Type { TypeFaceSet };
    Type type = TypeFaceSet;
    SdfPath id;
    SdfPath materialId;
    // Face numbers within the mesh, not vertex indices.
    VtIntArray indices;
};
using HdGeomSubsets = std::vector<HdGeomSubset>;

class HdMeshTopology {
public:
    HdMeshTopology() = default;
    HdMeshTopology(TfToken scheme, TfToken orientation, VtIntArray faceVertexCounts, VtIntArray faceVertexIndices)
        : scheme(std::move(scheme)), orientation(std::move(orientation)), counts(std::move(faceVertexCounts)),
          indices(std::move(faceVertexIndices)) {}
    const TfToken &GetScheme() const { return scheme; }
    const TfToken &GetOrientation() const { return orientation; }
    // One entry per face. Counts {4, 3} describe a quad and a triangle, so the index array needs 4
    // + 3 = 7 entries.
    const VtIntArray &GetFaceVertexCounts() const { return counts; }
    const VtIntArray &GetFaceVertexIndices() const { return indices; }
    int GetNumFaces() const { return static_cast<int>(counts.size()); }
    const HdGeomSubsets &GetGeomSubsets() const { return subsets; }
    // Replaces the whole list and does not append to it.
    void SetGeomSubsets(HdGeomSubsets value) { subsets = std::move(value); }

private:
    TfToken scheme{"catmullClark"};
    TfToken orientation{"rightHanded"};
    VtIntArray counts;
    VtIntArray indices;
    HdGeomSubsets subsets;
};

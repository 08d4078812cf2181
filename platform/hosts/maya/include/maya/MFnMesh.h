#pragma once
// SDK header: maya/MFnMesh.h
// A polygon mesh shape: object-space points, faces as counts plus a vertex
// list, normals with per-face-vertex ids, and named uv sets.
#include "maya/MFloatArray.h"
#include "maya/MFloatVectorArray.h"
#include "maya/MFnDagNode.h"
#include "maya/MIntArray.h"
#include "maya/MPointArray.h"
#include "maya/MStringArray.h"
#include "maya/MTransformationMatrix.h"

class MAYA_HOST_API MFnMesh : public MFnDagNode {
public:
    MFnMesh() = default;
    MFnMesh(const MObject &node, MStatus *status = nullptr);
    MFnMesh(const MDagPath &path, MStatus *status = nullptr);
    MStatus getPoints(MPointArray &points, MSpace::Space space = MSpace::kObject) const;
    MStatus getVertices(MIntArray &vertexCount, MIntArray &vertexList) const;
    MStatus getNormals(MFloatVectorArray &normals, MSpace::Space space = MSpace::kObject) const;
    MStatus getNormalIds(MIntArray &normalIdCounts, MIntArray &normals) const;
    MStatus getUVSetNames(MStringArray &setNames) const;
    MStatus getUVs(MFloatArray &uArray, MFloatArray &vArray, const MString *uvSet = nullptr) const;
    MStatus getAssignedUVs(MIntArray &uvCounts, MIntArray &uvIds, const MString *uvSet = nullptr) const;
    int numPolygons(MStatus *status = nullptr) const;
};

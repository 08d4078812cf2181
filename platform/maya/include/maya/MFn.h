#pragma once
// Function-set types. The numbers of the kinds the plug-in filters by are
// Maya's; the attribute kinds are this layer's own.

class MFn {
public:
    enum Type {
        kInvalid = 0,
        kDependencyNode = 4,
        kAnimCurve = 7,
        kDagNode = 107,
        kTransform = 110,
        kCamera = 250,
        kMesh = 296,
        kShadingEngine = 320,
        kPluginShape = 459,
        kSet = 471,
        // The number of the Maya version the layer stands for (2023).
        kSkinClusterFilter = 686,
        // The layer's own number: no Part states it.
        kPfxGeometry = 1001,
        kNumericAttribute = 10001,
        kEnumAttribute = 10002,
        kTypedAttribute = 10003,
        kCompoundAttribute = 10004,
        kStringArrayData = 10005,
    };
};

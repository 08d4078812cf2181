#pragma once
// SDK header: maya/MFn.h
// Function-set types. The numbers of the node kinds the plug-in filters by
// and of the attribute kinds the shading translation reads are Maya's; the
// data kind is this layer's own.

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
        kNumericAttribute = 566,
        kUnitAttribute = 567,
        kEnumAttribute = 572,
        kTypedAttribute = 574,
        kCompoundAttribute = 575,
        // The number of the Maya version the layer stands for (2023).
        kSkinClusterFilter = 686,
        kAttribute2Float = 748,
        kAttribute3Float = 752,
        kUvChooser = 797,
        // Numbers of the fake's choosing: the plug-in names these, never
        // their values.
        kPfxGeometry = 1001,
        kPointLight = 1002,
        kSpotLight = 1003,
        kDirectionalLight = 1004,
        kAreaLight = 1005,
        kVolumeLight = 1006,
        kAmbientLight = 1007,
        kLightLinker = 1008,
        kStringArrayData = 10005,
    };
};

#pragma once
// The delegate's own tokens: its prim type, shared by the sky-dome adapter
// that makes such prims, the render delegate that lists and creates them and
// the light prim that turns them into a physical sky; and the renderer's own
// prim attributes, which the prims read with the scene delegate's Get
// (HdKsRendererAttribute) and the attributes adapter hands to UsdImaging's
// scene indices.

#include <pxr/base/tf/token.h>

struct HdKsTokensType {
    PXR_NS::TfToken karmaSkyDomeLight{"karmaSkyDomeLight"};

    // Meshes.
    PXR_NS::TfToken treatAsVolume{"KS:TreatAsVolume"};
    PXR_NS::TfToken matte{"KS:Matte"};
    PXR_NS::TfToken castShadow{"KS:CastShadow"};
    PXR_NS::TfToken caustics{"KS:Caustics"};
    PXR_NS::TfToken objectMotionBlur{"karma:object:mblur"};
    PXR_NS::TfToken adaptiveSubdivision{"KS:AdaptiveSubdisivion"};
    PXR_NS::TfToken subdivide{"KS:Subdivide"};
    PXR_NS::TfToken subdivideScheme{"KS:SubdivideScheme"};
    PXR_NS::TfToken subdivIterations{"arnold:subdiv_iterations"};
    PXR_NS::TfToken subdivType{"arnold:subdiv_type"};
    // Meshes and volumes.
    PXR_NS::TfToken geometryLight{"orv:geometryLight"};
    PXR_NS::TfToken visibleGeometryLight{"orv:visibleGeometryLight"};
    PXR_NS::TfToken lightIntensity{"orv:lightIntensity"};
    // Cameras.
    PXR_NS::TfToken cameraMotion{"KS:CameraMotion"};
    PXR_NS::TfToken panorama{"KS:Panorama"};
    // Lights.
    PXR_NS::TfToken volumetricLighting{"volumetricLighting"};

    // Every renderer attribute above.
    PXR_NS::TfTokenVector rendererAttributes{treatAsVolume,     matte,         castShadow,   caustics,
                                             objectMotionBlur,  adaptiveSubdivision, subdivide, subdivideScheme,
                                             subdivIterations,  subdivType,    geometryLight, visibleGeometryLight,
                                             lightIntensity,    cameraMotion,  panorama,     volumetricLighting};
};

// The process-wide table, made on first use.
const HdKsTokensType &HdKsTokens();

#pragma once
// The surface networks a material prim holds under each of its render
// contexts, which Hydra's scene index keeps side by side (a MaterialX one
// and a UsdPreviewSurface one, say) while the material resource hands the
// delegate only the first its order of contexts finds. Read from the render
// index's terminal scene index; a scene delegate that fills it from one
// network (UsdImaging's legacy delegate) shows that one alone.

#include <pxr/imaging/hd/material.h>
#include <pxr/imaging/hd/sceneDelegate.h>

#include <vector>

struct HdKsContextNetwork {
    // The render context ("" for the universal one).
    PXR_NS::TfToken context;
    // As the material resource hands a network over: nodes upstream of the
    // ones they feed, the links, and the terminal node's path.
    PXR_NS::HdMaterialNetwork network;
    PXR_NS::SdfPath terminal;
};

// The surface networks of material prim `id`, in the render delegate's order
// of material render contexts and then the universal context; contexts
// without a surface terminal are left out.
std::vector<HdKsContextNetwork> SurfaceNetworksByContext(PXR_NS::HdSceneDelegate *delegate,
                                                         const PXR_NS::SdfPath &id);

// The context's name for messages: its token, or "universal".
std::string ContextName(const PXR_NS::TfToken &context);

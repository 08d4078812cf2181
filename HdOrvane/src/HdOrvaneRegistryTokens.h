#pragma once
// The tokens the shader-registry plug-ins share: the discovery types they
// publish and parse, the source type of every published shader, and the
// metadata key the parser fills.

#include <pxr/base/tf/token.h>

struct HdOrvaneRegistryTokensType {
    PXR_NS::TfToken mtlx{"mtlx"};
    PXR_NS::TfToken mdl{"mdl"};
    PXR_NS::TfToken ks{"ks"};
    PXR_NS::TfToken subIdentifier{"subIdentifier"};
};

// Built on first use by whichever thread asks first; it lives as long as
// the library.
const HdOrvaneRegistryTokensType &HdOrvaneRegistryTokens();

#pragma once
// The tokens the shader-registry plug-ins share: the discovery types they
// publish and parse, the source type of every published shader, and the
// metadata key the parser fills.

#include "tf/TfToken.h"

struct HdOrvaneRegistryTokensType {
    TfToken mtlx{"mtlx"};
    TfToken mdl{"mdl"};
    TfToken ks{"ks"};
    TfToken subIdentifier{"subIdentifier"};
};

// Built on first use by whichever thread asks first; it lives as long as
// the library.
const HdOrvaneRegistryTokensType &HdOrvaneRegistryTokens();

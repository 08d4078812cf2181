#pragma once
// The delegate's own prim-type token, shared by the sky-dome adapter that
// makes such prims, the render delegate that lists and creates them and the
// light prim that turns them into a physical sky.

#include <pxr/base/tf/token.h>

struct HdKsTokensType {
    PXR_NS::TfToken karmaSkyDomeLight{"karmaSkyDomeLight"};
};

// The process-wide table, made on first use.
const HdKsTokensType &HdKsTokens();

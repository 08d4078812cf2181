/*
 * Maps USD primvar names to the core's two reserved names and picks the set a hit reads as its uv.
 * HitSet tries the same three names that IsHitUV accepts, so a varying set that Stored maps to the
 * hit's uv outranks one found by role or by "texcoord".
 */
#include "HdKsPrimvarNames.h"

#include <pxr/imaging/hd/tokens.h>
#include <pxr/usd/usdUtils/pipeline.h>

PXR_NAMESPACE_USING_DIRECTIVE

namespace HdKsPrimvarNames {

bool IsHitUV(const std::string &name) {
    return name == "st" || name == "uv" || name == UsdUtilsGetPrimaryUVSetName().GetString();
}

std::string Stored(const std::string &name) {
    if (IsHitUV(name)) return kHitUV;
    if (name == "normals") return kNormal;
    return name;
}

TfToken HitSet(const std::vector<HdPrimvarDescriptor> &descriptors) {
    const auto varying = [](const HdPrimvarDescriptor &d) { return d.interpolation != HdInterpolationConstant; };
    // The names are the outer loop, so their order decides rather than the descriptors' order.
    for (const TfToken &name : {UsdUtilsGetPrimaryUVSetName(), TfToken("st"), TfToken("uv")})
        for (const HdPrimvarDescriptor &d : descriptors)
            if (varying(d) && d.name == name) return name;
    for (const HdPrimvarDescriptor &d : descriptors)
        if (varying(d) && d.role == HdPrimvarRoleTokens->textureCoordinate) return d.name;
    for (const HdPrimvarDescriptor &d : descriptors)
        if (varying(d) && d.name.GetString().find("texcoord") != std::string::npos) return d.name;
    return {};
}

} // namespace HdKsPrimvarNames

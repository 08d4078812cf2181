/*
 * Replaces the UDIM texture patterns of a material with ones anchored to the layer they were
 * authored in, as prims are pulled through a forwarding scene index. GetPrim takes the prim from
 * the input index, goes through each network's nodes and parameters, and hands every UDIM pattern
 * it meets to AnchoredPattern, which asks the stage which attribute and layer the value came from.
 * The input index and the stage must therefore describe the same scene, since node names from the
 * one are looked up as prims on the other.
 */
#include "UdimPathSceneIndex.h"

#include <pxr/imaging/hd/containerDataSourceEditor.h>
#include <pxr/imaging/hd/materialNetworkSchema.h>
#include <pxr/imaging/hd/materialNodeParameterSchema.h>
#include <pxr/imaging/hd/materialNodeSchema.h>
#include <pxr/imaging/hd/materialSchema.h>
#include <pxr/imaging/hd/retainedDataSource.h>
#include <pxr/imaging/hd/tokens.h>
#include <pxr/usd/ar/resolverContextBinder.h>
#include <pxr/usd/sdf/assetPath.h>
#include <pxr/usd/sdf/layerUtils.h>
#include <pxr/usd/sdf/propertySpec.h>
#include <pxr/usd/usdShade/connectableAPI.h>
#include <pxr/usd/usdShade/input.h>
#include <pxr/usd/usdShade/udimUtils.h>
#include <pxr/usd/usdShade/utils.h>

#include <optional>

PXR_NAMESPACE_USING_DIRECTIVE

namespace orvane::usd {

namespace {

// The layer of the attribute's strongest opinion that holds a value (a
// default or time samples), as UsdImaging's legacy path finds it.
SdfLayerHandle AuthoringLayer(const UsdAttribute &attribute, UsdTimeCode time) {
    // The stack runs from the strongest opinion to the weakest, so the first match wins. A spec
    // with only a connection or metadata is passed over: its layer does not tell where the path
    // was written.
    for (const SdfPropertySpecHandle &spec : attribute.GetPropertyStack(time))
        if (spec->HasDefaultValue() || spec->GetLayer()->GetNumTimeSamplesForPath(spec->GetPath()) > 0)
            return spec->GetLayer();
    return SdfLayerHandle();
}

// The UDIM pattern `authored` of input `name` of the shader prim, anchored
// to its layer and resolved; empty when the prim has no such input or its
// value no authored opinion.
std::string AnchoredPattern(const UsdPrim &shader, const TfToken &name, const std::string &authored,
                            UsdTimeCode time) {
    if (!shader) return {};
    const UsdShadeInput input = UsdShadeConnectableAPI(shader).GetInput(name);
    if (!input) return {};
    UsdAttribute attribute = input.GetAttr();
    // A producer that is an output is left aside, and the shader's own input stays the attribute
    // whose layer is looked up.
    const UsdShadeAttributeVector producers = input.GetValueProducingAttributes();
    if (!producers.empty() && UsdShadeUtils::GetType(producers.front().GetName()) == UsdShadeAttributeType::Input)
        attribute = producers.front();
    const SdfLayerHandle layer = AuthoringLayer(attribute, time);
    if (!layer) return {};
    const std::string resolved = UsdShadeUdimUtils::ResolveUdimPath(authored, layer);
    return resolved.empty() ? SdfComputeAssetPathRelativeToLayer(layer, authored) : resolved;
}

} // namespace

UdimPathSceneIndexRefPtr UdimPathSceneIndex::New(const HdSceneIndexBaseRefPtr &input, const UsdStageRefPtr &stage,
                                                 UsdTimeCode time) {
    return TfCreateRefPtr(new UdimPathSceneIndex(input, stage, time));
}

UdimPathSceneIndex::UdimPathSceneIndex(const HdSceneIndexBaseRefPtr &input, const UsdStageRefPtr &stage,
                                       UsdTimeCode time)
    : HdKsForwardingSceneIndex(input), stage(stage), time(time) {}

HdSceneIndexPrim UdimPathSceneIndex::GetPrim(const SdfPath &path) const {
    HdSceneIndexPrim prim = _GetInputSceneIndex()->GetPrim(path);
    // Without a stage there is no layer to anchor to, so materials too go through unchanged.
    if (prim.primType != HdPrimTypeTokens->material || !prim.dataSource || !stage) return prim;
    HdMaterialSchema material = HdMaterialSchema::GetFromParent(prim.dataSource);
    if (!material) return prim;
    // As the stage resolves its own asset paths (search paths, a custom
    // resolver's context).
    std::optional<ArResolverContextBinder> binder;
    // Made only once a pattern has been anchored, so a material without one keeps the input's data
    // source with no overlay on it.
    std::optional<HdContainerDataSourceEditor> editor;
    for (const TfToken &context : material.GetContainer()->GetNames()) {
        const HdMaterialNodeContainerSchema nodes = material.GetMaterialNetwork(context).GetNodes();
        if (!nodes) continue;
        for (const TfToken &node : nodes.GetNames()) {
            const HdMaterialNodeParameterContainerSchema parameters = nodes.Get(node).GetParameters();
            if (!parameters) continue;
            for (const TfToken &name : parameters.GetNames()) {
                const HdSampledDataSourceHandle source = parameters.Get(name).GetValue();
                if (!source) continue;
                // Shutter offset 0 is the current time. Only that sample is examined, and the
                // replacement below is constant over the shutter.
                const VtValue value = source->GetValue(0.0f);
                if (!value.IsHolding<SdfAssetPath>()) continue;
                const std::string &authored = value.UncheckedGet<SdfAssetPath>().GetAssetPath();
                if (!UsdShadeUdimUtils::IsUdimIdentifier(authored)) continue;
                // Tiles are resolved in the bound context, so this must come before
                // AnchoredPattern. It is bound at most once a call and stays bound until the
                // function returns.
                if (!binder) binder.emplace(stage->GetPathResolverContext());
                // UsdImaging names a material's nodes by their prims' paths,
                // relative to the material's.
                const SdfPath shader = SdfPath(node.GetString()).MakeAbsolutePath(path);
                // For the material /Mat a node named Tex is looked up at /Mat/Tex, while an
                // absolute name keeps its path. A missing prim or input gives an empty result, and
                // the parameter is left as authored.
                const std::string anchored = AnchoredPattern(stage->GetPrimAtPath(shader), name, authored, time);
                if (anchored.empty()) continue;
                if (!editor) editor.emplace(prim.dataSource);
                // Only the value is set, so the parameter's other fields, such as a colour space,
                // survive. The new asset path keeps the authored pattern and carries the anchored
                // one as its resolved path.
                editor->Set(HdMaterialSchema::GetDefaultLocator()
                                .Append(context)
                                .Append(HdMaterialNetworkSchemaTokens->nodes)
                                .Append(node)
                                .Append(HdMaterialNodeSchemaTokens->parameters)
                                .Append(name)
                                .Append(HdMaterialNodeParameterSchemaTokens->value),
                            HdRetainedTypedSampledDataSource<SdfAssetPath>::New(SdfAssetPath(authored, anchored)));
            }
        }
    }
    if (editor) prim.dataSource = editor->Finish();
    return prim;
}

} // namespace orvane::usd

// USD finds the delegate as it finds any plug-in: through the plugInfo.json
// the build writes beside the library. Hydra's renderer registry lists the
// renderer plug-ins with their display names and priorities and makes a
// working delegate by name; the shader registry lists the delegate's
// built-in shader nodes through its discovery plug-in; UsdImaging binds the
// sky-dome adapter to its prim type, and the delegates advertise that prim.
// Every renderer the registry lists gets the light-linking scene index.

#include "HdKsPluginInfo.h"
#include "HdKsRenderDelegate.h"
#include "HdKsTokens.h"

#include <pxr/base/plug/registry.h>
#include <pxr/imaging/hd/pluginRenderDelegateUniqueHandle.h>
#include <pxr/imaging/hd/rendererPluginRegistry.h>
#include <pxr/imaging/hd/retainedSceneIndex.h>
#include <pxr/imaging/hd/sceneIndexPluginRegistry.h>
#include <pxr/imaging/hdsi/lightLinkingSceneIndex.h>
#include <pxr/usd/sdr/registry.h>
#include <pxr/usdImaging/usdImaging/adapterRegistry.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

PXR_NAMESPACE_USING_DIRECTIVE

namespace {

void RegisterDelegate() {
    const std::string folder = HdKsPluginInfoFolder();
    ASSERT_FALSE(folder.empty()) << "the delegate library's folder was not found";
    PlugRegistry::GetInstance().RegisterPlugins(folder);
}

TEST(HydraPluginDiscovery, RendererRegistryListsAndMakesTheDelegate) {
    RegisterDelegate();
    HfPluginDescVector descriptions;
    HdRendererPluginRegistry::GetInstance().GetPluginDescs(&descriptions);
    const struct {
        const char *id, *displayName;
        int priority;
    } expected[] = {{"HdKsPlugin", "Orvane", 99}, {"HdKsCPUPlugin", "Orvane CPU", 98},
                    {"HdKsPreviewPlugin", "Orvane Preview", 95}};
    for (const auto &e : expected) {
        const auto found = std::find_if(descriptions.begin(), descriptions.end(),
                                        [&](const HfPluginDesc &d) { return d.id == e.id; });
        ASSERT_NE(found, descriptions.end()) << e.id << " is not listed";
        EXPECT_EQ(found->displayName, e.displayName);
        EXPECT_EQ(found->priority, e.priority);
    }

    HdPluginRenderDelegateUniqueHandle delegate =
        HdRendererPluginRegistry::GetInstance().CreateRenderDelegate(TfToken("HdKsCPUPlugin"));
    ASSERT_TRUE(delegate) << "the registry made no delegate";
    auto *orvane = dynamic_cast<HdKsRenderDelegate *>(delegate.Get());
    ASSERT_NE(orvane, nullptr);
    EXPECT_NE(orvane->GetRenderCore(), nullptr);
    EXPECT_EQ(delegate.GetPluginId(), TfToken("HdKsCPUPlugin"));
}

// Whether `scene` or a scene it filters is USD's light-linking scene index.
bool HasLightLinking(const HdSceneIndexBaseRefPtr &scene) {
    if (TfDynamic_cast<HdsiLightLinkingSceneIndexRefPtr>(scene)) return true;
    const auto filtering = TfDynamic_cast<HdFilteringSceneIndexBaseRefPtr>(scene);
    if (!filtering) return false;
    for (const HdSceneIndexBaseRefPtr &input : filtering->GetInputScenes())
        if (HasLightLinking(input)) return true;
    return false;
}

TEST(HydraPluginDiscovery, EveryListedRendererGetsLightLinking) {
    RegisterDelegate();
    HfPluginDescVector descriptions;
    HdRendererPluginRegistry::GetInstance().GetPluginDescs(&descriptions);
    int ours = 0;
    for (const HfPluginDesc &d : descriptions) {
        if (d.id.GetString().rfind("HdKs", 0) != 0) continue;
        ++ours;
        const HdSceneIndexBaseRefPtr scene =
            HdSceneIndexPluginRegistry::GetInstance().AppendSceneIndicesForRenderer(d.displayName,
                                                                                     HdRetainedSceneIndex::New());
        EXPECT_TRUE(HasLightLinking(scene)) << d.id << " (\"" << d.displayName << "\")";
    }
    EXPECT_EQ(ours, 6);
}

TEST(HydraPluginDiscovery, ShaderRegistryAndSkyDomeAdapter) {
    RegisterDelegate();
    // The built-in nodes carry version 1.0, not the default version.
    const NdrIdentifierVec identifiers =
        SdrRegistry::GetInstance().GetNodeIdentifiers(TfToken(), NdrVersionFilterAllVersions);
    for (const char *id : {"arnold:standard_surface", "ND_standard_surface_surfaceshader", "OmniPBR"}) {
        EXPECT_NE(std::find(identifiers.begin(), identifiers.end(), TfToken(id)), identifiers.end())
            << id << " is not in the shader registry";
        // Parsed by the delegate's parser plug-in, as the delegate's source type.
        const SdrShaderNodeConstPtr node = SdrRegistry::GetInstance().GetShaderNodeByIdentifier(TfToken(id));
        ASSERT_NE(node, nullptr) << id;
        EXPECT_EQ(node->GetSourceType(), TfToken("ks")) << id;
    }

    EXPECT_TRUE(UsdImagingAdapterRegistry::GetInstance().HasAdapter(TfToken("KarmaSkyDomeLight")));
    // Hydra asks a delegate only for the prims it lists.
    for (const char *plugin : {"HdKsCPUPlugin", "HdKsPreviewPlugin"}) {
        HdPluginRenderDelegateUniqueHandle delegate =
            HdRendererPluginRegistry::GetInstance().CreateRenderDelegate(TfToken(plugin));
        ASSERT_TRUE(delegate) << plugin;
        const TfTokenVector &types = delegate->GetSupportedSprimTypes();
        EXPECT_NE(std::find(types.begin(), types.end(), HdKsTokens().karmaSkyDomeLight), types.end()) << plugin;
    }
}

} // namespace

// The Karma sky-dome adapter as USD imaging uses it: found by its type
// name, made by its factory, asked for the prim's subprims, their types and
// data, and for what a property change invalidates; the subprim type it
// names is one the delegate makes a light prim for.

#include "Support/HydraSession.h"

#include "HdKsKarmaSkyDomeLightAdapter.h"
#include "HdKsLight.h"

#include "Scene/Light.h"
#include "tf/TfType.h"
#include "usdImaging/UsdImagingDataSourcePrim.h"

#include <gtest/gtest.h>

namespace orvane::test {
namespace {

// Every test starts from an adapter built through the type registry, so a missing registration,
// another base type or an absent factory ends in a null pointer that the test asserts on before
// using it. The prim is built in memory from a path and a type name, without a stage. The first
// three tests query the adapter directly, while the last feeds the subprim type it returns into a
// render index and follows the result through sync to the pending core lights.
UsdImagingPrimAdapterSharedPtr MadeByItsFactory() {
    const TfType type = TfType::FindByName("HdKsKarmaSkyDomeLightAdapter");
    // The unknown check comes first, so the base type's name is asked for only when the lookup
    // found a type.
    if (type.IsUnknown() || type.GetBaseTypeName() != "UsdImagingPrimAdapter") return nullptr;
    const auto *factory = type.GetFactory<UsdImagingPrimAdapterFactoryBase>();
    return factory ? factory->New() : nullptr;
}

TEST(HydraSkyDomeAdapter, USDImagingFindsAndMakesIt) {
    const UsdImagingPrimAdapterSharedPtr adapter = MadeByItsFactory();
    ASSERT_TRUE(adapter);
    EXPECT_NE(dynamic_cast<HdKsKarmaSkyDomeLightAdapter *>(adapter.get()), nullptr);
    EXPECT_EQ(adapter->shared_from_this(), adapter) << "made shared, its weak self-reference set";
    EXPECT_TRUE(adapter->IsSupported(nullptr));
}

TEST(HydraSkyDomeAdapter, ThePrimIsOneSprimAtItsOwnPath) {
    const UsdImagingPrimAdapterSharedPtr adapter = MadeByItsFactory();
    ASSERT_TRUE(adapter);
    const UsdPrim sky(SdfPath("/lights/sky"), TfToken("KarmaSkyDomeLight"));
    // Declared before the data source, which refers to this very object as the address comparison
    // below shows, so it is destroyed after it.
    const UsdImagingDataSourceStageGlobals globals(12.0);

    EXPECT_EQ(adapter->GetImagingSubprims(sky), TfTokenVector{TfToken()});
    EXPECT_EQ(adapter->GetImagingSubprimType(sky, TfToken()), TfToken("karmaSkyDomeLight"));
    // The cast gives null both for no data and for data of another class, so the one assertion
    // below covers both.
    auto data = std::dynamic_pointer_cast<UsdImagingDataSourcePrim>(adapter->GetImagingSubprimData(sky, TfToken(), globals));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->GetSceneIndexPath(), sky.GetPath());
    EXPECT_EQ(data->GetUsdPrim().GetPath(), sky.GetPath());
    EXPECT_EQ(&data->GetStageGlobals(), &globals);
    for (const char *named : {"sun", "sky", "light"}) {
        EXPECT_EQ(adapter->GetImagingSubprimType(sky, TfToken(named)), TfToken()) << named;
        EXPECT_EQ(adapter->GetImagingSubprimData(sky, TfToken(named), globals), nullptr) << named;
    }
    // The legacy path inserts nothing (a null index would crash otherwise).
    EXPECT_EQ(adapter->Populate(sky, nullptr, nullptr), sky.GetPath());
}

TEST(HydraSkyDomeAdapter, AnyPropertyChangeInvalidatesEverything) {
    const UsdImagingPrimAdapterSharedPtr adapter = MadeByItsFactory();
    ASSERT_TRUE(adapter);
    const UsdPrim sky(SdfPath("/lights/sky"), TfToken("KarmaSkyDomeLight"));
    const struct {
        TfTokenVector properties;
        HdDataSourceLocator locator;
    } cases[] = {
        {{TfToken("inputs:elevation")}, HdDataSourceLocator({TfToken("light"), TfToken("elevation")})},
        {{TfToken("xformOp:transform"), TfToken("visibility")}, HdDataSourceLocator({TfToken("xform")})},
        {{}, HdDataSourceLocator({TfToken("primvars"), TfToken("anything")})},
    };
    for (const auto &c : cases) {
        for (auto kind : {UsdImagingPropertyInvalidationType::Update, UsdImagingPropertyInvalidationType::Resync}) {
            // The locators are chosen apart from the property lists: an empty list must still
            // reach primvars/anything, which an answer built from the changed names would miss.
            const HdDataSourceLocatorSet set = adapter->InvalidateImagingSubprim(sky, TfToken(), c.properties, kind);
            EXPECT_TRUE(set.Intersects(c.locator));
        }
        // This call takes one property name, so the second case passes xformOp:transform and
        // leaves visibility out, and the empty list passes a default token.
        EXPECT_EQ(adapter->ProcessPropertyChange(sky, sky.GetPath(), c.properties.empty() ? TfToken() : c.properties[0]),
                  0x1001Fu);
    }
}

TEST(HydraSkyDomeAdapter, TheDelegateMakesALightOfItsSubprim) {
    HydraEnvironment environment;
    HydraSession session;
    const UsdImagingPrimAdapterSharedPtr adapter = MadeByItsFactory();
    ASSERT_TRUE(adapter);
    const UsdPrim sky(SdfPath("/lights/sky"), TfToken("KarmaSkyDomeLight"));
    const TfToken type = adapter->GetImagingSubprimType(sky, TfToken());
    ASSERT_TRUE(session.index->InsertSprim(type, session.scene.get(), sky.GetPath()));
    EXPECT_TRUE(usdtest::TakeCodingErrors().empty());
    EXPECT_NE(dynamic_cast<HdKsLight *>(session.index->GetSprim(type, sky.GetPath())), nullptr);
    // The pending lights are read after this sync, and the size assertion must hold before begin()
    // is dereferenced.
    session.index->SyncAll();
    const auto &lights = HdKsRenderState::Get()->PendingFor(session.Core().GetScene()).lights;
    ASSERT_EQ(lights.size(), 1u);
    EXPECT_EQ((*lights.begin())->type, Light::DOME) << "a dome with a physical sky";
}

} // namespace
} // namespace orvane::test

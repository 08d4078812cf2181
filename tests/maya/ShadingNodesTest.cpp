// The plug-in's shading-node types as Maya sees them after registration:
// names, ids, classifications and order; the attributes generated from the
// core nodes (names, kinds, defaults, ranges, flags); the layered
// composite's own attributes; the viewport override and the swatch renderer;
// and unload leaving nothing registered.

#include "nodes/AttributeGeneration.h"
#include "nodes/NodeRegistration.h"

#include "Internal/Support/TempFolder.h"

#include "maya/MFn.h"
#include "maya/MFnNumericData.h"

#include "FakeMaya.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using fakemaya::AttributeRecord;
using fakemaya::NodeTypeRecord;

// Registers the plug-in's nodes with a fake Maya and compares what was recorded with what users
// and saved scenes rely on. Set-up clears the fake, registers the nodes and takes a copy of the
// type records; the helpers then look up types and attributes in that copy. The viewport and
// swatch tests go on to create the registered objects through the fake and watch what they load or
// allocate. Tests that register again must reset or deregister first, because the fake's state is
// shared by the whole process.
class ShadingNodesTest : public ::testing::Test {
protected:
    void SetUp() override {
        fakemaya::Reset();
        RegisterNodes(plugin);
        types = fakemaya::RegisteredNodeTypes();
    }
    // An unknown name records a failure and yields an empty record instead of stopping, so callers
    // always get a usable reference. A check that an attribute is absent therefore cannot pass
    // merely because its type was not registered.
    const NodeTypeRecord &Type(const std::string &name) {
        for (const auto &t : types)
            if (t.name == name) return t;
        ADD_FAILURE() << name << " not registered";
        // Static, so that the returned reference outlives the call.
        static NodeTypeRecord none;
        return none;
    }
    // The pointer leads into the fixture's copy of the records and holds until that vector
    // changes. It is null when the type has no attribute of that long name.
    const AttributeRecord *Attribute(const std::string &type, const std::string &longName) {
        for (const auto &a : Type(type).attributes)
            if (a.longName == longName) return &a;
        return nullptr;
    }
    static std::vector<std::string> LongNames(const NodeTypeRecord &type) {
        std::vector<std::string> names;
        for (const auto &a : type.attributes) names.push_back(a.longName);
        return names;
    }

    // Must stay declared before the plug-in object, which is constructed from it; members are
    // initialised in the order of their declaration.
    MObject object;
    MFnPlugin plugin{object};
    std::vector<NodeTypeRecord> types;
};

TEST(NameRule, UnderscoresBecomeCapitals) {
    // An underscore is dropped and the character after it is upper-cased, both in one step. In
    // "a__b" the second underscore is that character and has no upper case, so it stays: "a_b". A
    // trailing underscore has nothing after it and is kept.
    const std::pair<const char *, const char *> cases[] = {
        {"base_color", "baseColor"}, {"specular_IOR", "specularIOR"}, {"abc_", "abc_"},
        {"_abc", "Abc"},             {"a__b", "a_b"},                 {"thin_walled", "thinWalled"},
        {"X", "X"},                  {"", ""},
    };
    for (const auto &[in, out] : cases) EXPECT_EQ(replaceUnderscoreWithUppercase(in), out) << in;
}

TEST_F(ShadingNodesTest, SeventeenTypesInOrderWithIdsAndClassifications) {
    const std::string surface =
        "rendernode/Orvane/shader/surface:shader/surface:drawdb/shader/surface/OrvaneStandardSurface";
    const std::string color = "rendernode/Orvane/utility/color";
    const std::string general = "rendernode/Orvane/utility/general";
    struct Expected {
        const char *name;
        unsigned id;
        const std::string &classification;
    };
    // Listed in order of registration, which is not the order of the ids. Maya's binary scenes
    // identify node types by these ids, so changing one would cut existing scenes off from their
    // nodes.
    const Expected expected[] = {
        {"OrvaneStandardSurface", 0x80001, surface},  {"OrvaneGemSurface", 0x80006, surface},
        {"OrvaneMixValue", 0x80003, color},           {"OrvaneColorCorrect", 0x80004, color},
        {"OrvaneFallOff", 0x80005, general},          {"OrvaneNormalMap", 0x80016, general},
        {"OrvaneShaderGlobals", 0x80008, general},    {"OrvaneRandomColor", 0x80009, general},
        {"OrvaneComposite", 0x80010, general},        {"OrvaneTriplanarProjection", 0x80011, general},
        {"OrvaneNoise2D", 0x80012, general},          {"OrvaneHair", 0x80013, general},
        {"OrvaneTwoSide", 0x80014, general},          {"OrvaneCurvature", 0x80015, general},
        {"OrvaneAmbientOcclusion", 0x80017, general}, {"OrvaneMixSurface", 0x80007, general},
        {"OrvaneTestNode", 0x80002, general},
    };
    // Has to stop the test on a mismatch, since the loop uses the index of one list for the other.
    ASSERT_EQ(types.size(), std::size(expected));
    for (size_t i = 0; i < types.size(); ++i) {
        EXPECT_EQ(types[i].name, expected[i].name);
        EXPECT_EQ(types[i].id, expected[i].id) << expected[i].name;
        EXPECT_EQ(types[i].classification, expected[i].classification) << expected[i].name;
        EXPECT_TRUE(types[i].hasCreator) << expected[i].name;
    }
    // Two types mirror one core node and get the same attributes.
    EXPECT_EQ(LongNames(Type("OrvaneCurvature")), LongNames(Type("OrvaneAmbientOcclusion")));
    ASSERT_TRUE(Attribute("OrvaneCurvature", "radius"));
    EXPECT_TRUE(Attribute("OrvaneCurvature", "radius")->keyable);

    // Unload undoes every registration; a type id another plug-in holds
    // stops none of the others at the next load.
    DeregisterNodes(plugin);
    EXPECT_TRUE(fakemaya::RegisteredNodeTypes().empty());
    // 0x80004 is the id of OrvaneColorCorrect, so that one type is refused. The other 16 and the
    // foreign type make the 17 expected below.
    fakemaya::RegisterForeignNodeType("someoneElsesNode", 0x80004);
    RegisterNodes(plugin);
    const auto again = fakemaya::RegisteredNodeTypes();
    EXPECT_EQ(again.size(), 1 + 16u);
    // This unload also meets a type that never got registered; it must still remove the 16 others
    // and leave the foreign one.
    DeregisterNodes(plugin);
    EXPECT_EQ(fakemaya::RegisteredNodeTypes().size(), 1u); // the other plug-in's
}

TEST_F(ShadingNodesTest, StandardSurfaceAttributesFollowTheCoreNode) {
    struct Case {
        const char *longName;
        const char *shortName;
        int kind;
        bool keyable;
    };
    // The short name keeps the core's spelling, and the long name usually follows the underscore
    // rule, as in base_color and baseColor. "normal" and "dispersion" are exceptions with long
    // names of their own, so the long name cannot always be derived from the short one.
    const Case cases[] = {
        {"baseColor", "base_color", MFn::kAttribute3Float, true},
        {"normalCamera", "normal", MFn::kAttribute3Float, true},
        {"coatNormal", "coat_normal", MFn::kAttribute3Float, false},
        {"transmissionDispersion", "dispersion", MFn::kNumericAttribute, false},
        {"specularIOR", "specular_IOR", MFn::kNumericAttribute, false},
        {"extraRoughness", "extra_roughness", MFn::kNumericAttribute, true},
        {"thinWalled", "thin_walled", MFn::kNumericAttribute, false},
        {"emission", "emission", MFn::kNumericAttribute, true},
        {"outColor", "outColor", MFn::kAttribute3Float, false},
    };
    for (const Case &c : cases) {
        const AttributeRecord *a = Attribute("OrvaneStandardSurface", c.longName);
        ASSERT_TRUE(a) << c.longName;
        EXPECT_EQ(a->shortName, c.shortName) << c.longName;
        EXPECT_EQ(a->kind, c.kind) << c.longName;
        EXPECT_EQ(a->keyable, c.keyable) << c.longName;
    }
    // Vectors have X/Y/Z children and the core default; colours R/G/B.
    const AttributeRecord *normal = Attribute("OrvaneStandardSurface", "normalCamera");
    EXPECT_EQ(normal->children, (std::vector<std::string>{"normalCameraX", "normalCameraY", "normalCameraZ"}));
    EXPECT_EQ(normal->defaults, (std::vector<double>{0, 0, 1}));
    EXPECT_EQ(Attribute("OrvaneStandardSurface", "baseColor")->children.size(), 3u);
    // Ranges: hard, soft only, and the 0 to 1 of a float without an entry.
    const AttributeRecord *ior = Attribute("OrvaneStandardSurface", "specularIOR");
    EXPECT_EQ(ior->minimum, 0.0);
    EXPECT_EQ(ior->maximum, 3.0);
    const AttributeRecord *emission = Attribute("OrvaneStandardSurface", "emission");
    // Emission has a soft maximum only: the slider ends at 1, but a larger value can still be
    // entered.
    EXPECT_FALSE(emission->maximum.has_value());
    EXPECT_EQ(emission->softMaximum, 1.0);
    // This is the float without a range entry, so it must get the fallback limits.
    const AttributeRecord *rotation = Attribute("OrvaneStandardSurface", "coatRotation");
    ASSERT_TRUE(rotation);
    EXPECT_EQ(rotation->minimum, 0.0);
    EXPECT_EQ(rotation->maximum, 1.0);
    // Inputs are storable destinations; the output is a readable source.
    EXPECT_EQ(ior->readable, false);
    EXPECT_EQ(ior->storable, true);
    const AttributeRecord *out = Attribute("OrvaneStandardSurface", "outColor");
    EXPECT_EQ(out->readable, true);
    EXPECT_EQ(out->writable, false);
    EXPECT_EQ(out->storable, false);
    // The int thin_walled (default 0) is a boolean defaulting to false.
    const AttributeRecord *thin = Attribute("OrvaneStandardSurface", "thinWalled");
    EXPECT_EQ(thin->numericType, MFnNumericData::kBoolean);
    EXPECT_EQ(thin->defaults, (std::vector<double>{0}));
}

TEST_F(ShadingNodesTest, GemAndColorCorrectAttributes) {
    const AttributeRecord *ior = Attribute("OrvaneGemSurface", "IOR");
    ASSERT_TRUE(ior);
    EXPECT_EQ(ior->shortName, "ior");
    // Defaults are recorded as doubles; the cast brings the value back to the float it was given
    // as.
    EXPECT_FLOAT_EQ(static_cast<float>(ior->defaults.at(0)), 1.5f);
    // The float literal matters: 0.1f widened to double is not equal to 0.1, so a plain 0.1 would
    // not match.
    EXPECT_EQ(ior->minimum, 0.1f);
    EXPECT_EQ(ior->maximum, 4.0f);
    ASSERT_TRUE(Attribute("OrvaneGemSurface", "depth"));
    EXPECT_EQ(Attribute("OrvaneGemSurface", "depth")->shortName, "transmission_depth");
    for (const char *colour : {"specularColor", "transmissionColor", "transmissionScatter"})
        EXPECT_TRUE(Attribute("OrvaneGemSurface", colour)) << colour;
    EXPECT_EQ(Attribute("OrvaneGemSurface", "outColor")->shortName, "outColor");

    // Four core outputs, one attribute; the string "mode" has none.
    int outputs = 0;
    // Adds one for each attribute that can be read as a source, so more than one output attribute
    // would raise the sum.
    for (const auto &a : Type("OrvaneColorCorrect").attributes) outputs += a.readable == true;
    EXPECT_EQ(outputs, 1);
    ASSERT_TRUE(Attribute("OrvaneColorCorrect", "outColor"));
    EXPECT_EQ(Attribute("OrvaneColorCorrect", "outColor")->shortName, "oc");
    EXPECT_FALSE(Attribute("OrvaneColorCorrect", "mode"));
    // The normal map's intensity has its own range, the test node's not.
    EXPECT_EQ(Attribute("OrvaneNormalMap", "intensity")->maximum, 10.0);
    EXPECT_EQ(Attribute("OrvaneTestNode", "intensity")->maximum, 1.0);
}

TEST_F(ShadingNodesTest, CompositeLayers) {
    const NodeTypeRecord &composite = Type("OrvaneComposite");
    std::vector<std::string> order;
    // Three attributes per layer come interleaved (enable_0, name_0, input_0, enable_1 and so on),
    // then all operations, all mixes and the output: 24 + 8 + 8 + 1 = 41 names. The underscores
    // stay, unlike in names generated from core nodes.
    for (int n = 0; n < 8; ++n)
        for (const char *p : {"enable_", "name_", "input_"}) order.push_back(p + std::to_string(n));
    for (int n = 0; n < 8; ++n) order.push_back("operation_" + std::to_string(n));
    for (int n = 0; n < 8; ++n) order.push_back("mix_" + std::to_string(n));
    order.push_back("outColor");
    EXPECT_EQ(LongNames(composite), order);

    for (int n = 0; n < 8; ++n) {
        const std::string s = std::to_string(n);
        SCOPED_TRACE("layer " + s);
        // The first two layers start enabled, and only their input and mix are keyable; layers 2
        // to 7 start switched off.
        EXPECT_EQ(Attribute("OrvaneComposite", "enable_" + s)->defaults, (std::vector<double>{n < 2 ? 1.0 : 0.0}));
        EXPECT_EQ(Attribute("OrvaneComposite", "enable_" + s)->shortName, "ena" + s);
        EXPECT_EQ(Attribute("OrvaneComposite", "name_" + s)->text, "layer_" + s);
        EXPECT_EQ(Attribute("OrvaneComposite", "input_" + s)->defaults, (std::vector<double>{1, 1, 1}));
        EXPECT_EQ(Attribute("OrvaneComposite", "input_" + s)->keyable, n < 2);
        const AttributeRecord *mix = Attribute("OrvaneComposite", "mix_" + s);
        EXPECT_EQ(mix->defaults, (std::vector<double>{1}));
        EXPECT_EQ(mix->minimum, 0.0);
        EXPECT_EQ(mix->maximum, 1.0);
        EXPECT_EQ(mix->keyable, n < 2);
        EXPECT_EQ(Attribute("OrvaneComposite", "operation_" + s)->shortName, "op" + s);
    }
    // The values run from 0 to 25 with 13 left out, which gives 25 entries. From there on an
    // entry's position is one less than its value, so code must go by the value. Maya stores enum
    // attributes as numbers, and closing the gap would change the blend mode of saved scenes.
    const auto &fields = Attribute("OrvaneComposite", "operation_0")->fields;
    ASSERT_EQ(fields.size(), 25u);
    EXPECT_EQ(fields.front(), (std::pair<std::string, short>{"Normal", 0}));
    EXPECT_EQ(fields.back(), (std::pair<std::string, short>{"Overwrite", 25}));
    for (const auto &[name, value] : fields) {
        EXPECT_NE(value, 13);
        if (name == "Overlay") {
            EXPECT_EQ(value, 14);
        }
    }
    // Unlike the output of the standard surface, which is not keyable.
    EXPECT_TRUE(Attribute("OrvaneComposite", "outColor")->keyable);
}

TEST_F(ShadingNodesTest, ViewportOverrideLoadsTheFragmentGraphOnce) {
    const std::string drawClass = "drawdb/shader/surface/OrvaneStandardSurface";
    // The whole list is compared: there is one override, and the gem surface reaches it through
    // its classification rather than a registration of its own.
    EXPECT_EQ(fakemaya::DrawOverrides(),
              (std::vector<std::pair<std::string, std::string>>{{drawClass, "orvaneStandardSurfacePlugin"}}));
    // The gem's classification ends in the same draw classification.
    EXPECT_EQ(Type("OrvaneGemSurface").classification.substr(Type("OrvaneGemSurface").classification.size() -
                                                             drawClass.size()),
              drawClass);

    orvane::test::TempFolder folder;
    const std::string file = (folder.path / "orvaneStandardSurfaceFragmentGraph.xml").string();
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before an override looks for it.
    std::ofstream(file) << "<fragment_graph name=\"orvaneStandardSurface\" ref=\"x\"/>\n";

    struct Case {
        const char *what;
        bool renderer;
        bool folderSet;
        size_t filesRead; // after two overrides
    };
    for (const Case c : {Case{"no renderer", false, true, 0}, Case{"no folder", true, false, 0},
                         Case{"folder", true, true, 1}}) {
        SCOPED_TRACE(c.what);
        // Each case needs a fake without the fragment that an earlier case may have loaded. The
        // reset drops the registrations as well, so the nodes are registered again.
        fakemaya::Reset();
        RegisterNodes(plugin);
        fakemaya::SetViewportRenderer(c.renderer);
        if (c.folderSet) setenv("FRAGMENT_PATH", folder.path.c_str(), 1);
        else unsetenv("FRAGMENT_PATH");
        // The second override shows that the graph is not read twice.
        for (int i = 0; i < 2; ++i) {
            // The fake hands over a raw pointer that the caller has to delete.
            std::unique_ptr<MHWRender::MPxSurfaceShadingNodeOverride> o(
                fakemaya::CreateDrawOverride(drawClass, MObject()));
            ASSERT_TRUE(o);
            EXPECT_EQ(o->fragmentName().str(), "orvaneStandardSurface");
            EXPECT_EQ(o->supportedDrawAPIs(), MHWRender::kAllDevices);
        }
        EXPECT_EQ(fakemaya::Fragments().filesRead.size(), c.filesRead);
        if (c.filesRead) {
            EXPECT_EQ(fakemaya::Fragments().filesRead.front(), file);
        }
        // Each override adds the folder to the search paths, so two overrides give 2 entries
        // although the file is read once. Without a renderer or without the variable no path is
        // added.
        EXPECT_EQ(fakemaya::Fragments().paths.size(), c.renderer && c.folderSet ? 2u : 0u);
    }
    // Already known (an earlier load in the same run): no file read.
    fakemaya::Reset();
    RegisterNodes(plugin);
    setenv("FRAGMENT_PATH", folder.path.c_str(), 1);
    // Added before the override is created. With the folder set as well, only the fragment's
    // presence can explain that no file is read.
    fakemaya::AddFragment("orvaneStandardSurface");
    delete fakemaya::CreateDrawOverride(drawClass, MObject());
    EXPECT_TRUE(fakemaya::Fragments().filesRead.empty());
    // The environment belongs to the process, so the variable must not stay set for later tests.
    unsetenv("FRAGMENT_PATH");

    DeregisterNodes(plugin);
    EXPECT_TRUE(fakemaya::DrawOverrides().empty());
    EXPECT_TRUE(fakemaya::SwatchRenderers().empty());
}

TEST_F(ShadingNodesTest, SwatchIsAllocatedOnceAndNeverIterates) {
    EXPECT_EQ(fakemaya::SwatchRenderers(), (std::vector<std::string>{"OrvaneStandardSurface"}));
    std::unique_ptr<MSwatchRenderBase> swatch(fakemaya::CreateSwatch("OrvaneStandardSurface", 64));
    ASSERT_TRUE(swatch);
    // Creating the swatch allocates no image; the depth of 0 shows that this is left to the first
    // iteration.
    EXPECT_EQ(swatch->image().depth(), 0u);
    EXPECT_FALSE(swatch->doIteration());
    // The second call must find the image in place and leave it, which the creation count of 1
    // confirms below.
    EXPECT_FALSE(swatch->doIteration());
    unsigned width = 0, height = 0;
    swatch->image().getSize(width, height);
    EXPECT_EQ(width, 64u);
    EXPECT_EQ(height, 64u);
    EXPECT_EQ(swatch->image().depth(), 4u); // four 8-bit channels
    EXPECT_EQ(swatch->image().pixelType(), MImage::kByte);
    EXPECT_EQ(swatch->image().creations(), 1);
}

} // namespace

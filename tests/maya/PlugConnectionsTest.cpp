// The fake Maya's one connection model, as the translators see it: a
// connection joins two plug paths, whatever name (short, long, child or
// element) made it; a destination has one source; plugs name themselves as
// Maya does.

#include "FakeMaya.h"

#include "maya/MFnDependencyNode.h"
#include "maya/MFnNumericAttribute.h"
#include "maya/MPlug.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Builds small node graphs in the fake scene, joins their plugs and compares the plug names that
// come back. SourceOf reads the incoming side of one plug: connectedTo with true, false gathers
// what feeds it, and a name is returned only for exactly one source, so a mismatch reads as "0
// sources" or "2 sources" and an empty array is never indexed. The first test uses it for its
// source lookups; the second reaches its plugs through elements, children and getConnections.
std::string SourceOf(const MObject &node, const std::string &plug) {
    MPlugArray sources;
    MFnDependencyNode(node).findPlug(MString(plug), false).connectedTo(sources, true, false);
    return sources.length() == 1 ? sources[0].name().str() : std::to_string(sources.length()) + " sources";
}

class PlugConnections : public ::testing::Test {
protected:
    // Both tests create a node called ramp1, so each has to start from a reset scene.
    void SetUp() override { fakemaya::Reset(); }
};

TEST_F(PlugConnections, AnyNameOfAPlugFindsItsConnectionAndADestinationHasOneSource) {
    MObject file = fakemaya::CreateNode("file", "file1");
    MObject other = fakemaya::CreateNode("file", "file2");
    MObject ramp = fakemaya::CreateNode("ramp", "ramp1");
    fakemaya::SetColor(file, "outColor", 0, 0, 0);
    fakemaya::SetColor(other, "outColor", 0, 0, 0);
    fakemaya::SetColor(ramp, "colorEntryList[2].color", 1, 1, 1);
    fakemaya::SetFloat(ramp, "vCoord", 0);
    MFnNumericAttribute numeric;
    // This attribute has a long and a short name, so a connection made through "u" can also be
    // looked up as "uCoord".
    MFnDependencyNode(ramp).addAttribute(numeric.create("uCoord", "u", MFnNumericData::kFloat, 0.0));

    EXPECT_TRUE(fakemaya::Connect(file, "outColorR", ramp, "vCoord"));
    EXPECT_TRUE(fakemaya::Connect(file, "outColorG", ramp, "u")); // by its short name
    EXPECT_TRUE(fakemaya::Connect(file, "outColor", ramp, "colorEntryList[2].color"));
    // An attribute the node lacks is taken as named, and said so.
    EXPECT_FALSE(fakemaya::Connect(file, "message", ramp, "notAnAttribute"));

    struct Case {
        const char *plug;   // as looked up on ramp1
        const char *source; // the source plug's name
    };
    // The uCoord and u rows must agree although only the short name was used to connect. The last
    // row shows that the link is stored even though Connect answered false.
    const Case cases[] = {
        {"vCoord", "file1.outColorR"},
        {"uCoord", "file1.outColorG"},
        {"u", "file1.outColorG"},
        {"colorEntryList[2].color", "file1.outColor"},
        {"notAnAttribute", "file1.message"},
    };
    for (const Case &c : cases) EXPECT_EQ(SourceOf(ramp, c.plug), c.source) << c.plug;

    // A new source replaces the old one.
    EXPECT_TRUE(fakemaya::Connect(other, "outColor", ramp, "colorEntryList[2].color"));
    // Were the old source kept beside the new one, this would read "2 sources".
    EXPECT_EQ(SourceOf(ramp, "colorEntryList[2].color"), "file2.outColor");
    MPlugArray fed;
    // The flags are swapped to ask what the plug feeds. outColorR and outColorG still feed the
    // ramp, so a count of 0 also means that a parent plug does not list its children's
    // connections.
    MFnDependencyNode(file).findPlug("outColor", false).connectedTo(fed, false, true);
    EXPECT_EQ(fed.length(), 0u) << "file1 no longer feeds the entry";
}

TEST_F(PlugConnections, PlugsNameThemselvesAsMayaDoes) {
    MObject ramp = fakemaya::CreateNode("ramp", "ramp1");
    fakemaya::SetColor(ramp, "colorEntryList[3].color", 1, 1, 1);
    MObject chooser = fakemaya::CreateNode("uvChooser", "uvChooser1");
    fakemaya::SetStringElement(chooser, "uvSets", 4, "detail");
    MObject mesh = fakemaya::CreateNode("mesh", "meshShape1");
    MObject engine = fakemaya::CreateNode("shadingEngine", "set1");
    fakemaya::AssignShadingGroup(mesh, engine);

    const MPlug list = MFnDependencyNode(ramp).findPlug("colorEntryList", false);
    ASSERT_TRUE(list.isArray());
    ASSERT_EQ(list.numElements(), 1u);
    // Only element 3 was set, so it is the first existing element (physical index 0) while its
    // logical index, the one in its name, stays 3.
    const MPlug entry = list.elementByPhysicalIndex(0);
    EXPECT_EQ(entry.logicalIndex(), 3u);
    ASSERT_EQ(entry.numChildren(), 1u);
    const MPlug uvSet = MFnDependencyNode(chooser).findPlug("uvSets", false).elementByLogicalIndex(4);
    MPlugArray groups;
    MFnDependencyNode(mesh).getConnections(groups);
    ASSERT_EQ(groups.length(), 1u);

    struct Case {
        const char *what;
        MPlug plug;
        std::string longPartial, full;
    };
    const Case cases[] = {
        {"a child of an array element", entry.child(0), "colorEntryList[3].color", "ramp1.colorEntryList[3].color"},
        {"an element", uvSet, "uvSets[4]", "uvChooser1.uvSets[4]"},
        // The instance number is named only when asked for.
        {"an instance's set group", groups[0], "instObjGroups", "meshShape1.instObjGroups[0]"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Only the last flag, for long names, is on, so the node name is left out here and appears
        // in name() alone.
        EXPECT_EQ(c.plug.partialName(false, false, false, false, false, true).str(), c.longPartial);
        EXPECT_EQ(c.plug.name().str(), c.full);
    }
    EXPECT_EQ(groups[0].partialName(false, false, true, false, false, true).str(), "instObjGroups[0]");
    EXPECT_EQ(uvSet.asString().str(), "detail");
}

} // namespace

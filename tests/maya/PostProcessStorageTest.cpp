// The post-process graph kept in the Maya scene: base64, the byte stream's
// order and bounds, and a store and reload through the scene node.

#include "Support/MayaPluginFixture.h"

#include "shading/PostProcessStorage.h"
#include "translator/SceneDelegate.h"

#include "RenderCore/PostProcessor.h"
#include "Scene/PostProcessNode.h"

#include "maya/MFnDependencyNode.h"
#include "maya/MSelectionList.h"

namespace orvane::test {
namespace {

using namespace orvane::orvane_maya;

std::vector<unsigned char> Bytes(const std::string &s) { return {s.begin(), s.end()}; }

TEST(PostProcessBase64, GroupsPaddingAndStops) {
    const std::pair<const char *, const char *> encoded[] = {
        {"", ""}, {"M", "TQ=="}, {"Ma", "TWE="}, {"Man", "TWFu"}, {"Many", "TWFueQ=="}};
    for (const auto &[plain, text] : encoded) {
        EXPECT_EQ(base64_encode(Bytes(plain)), text) << plain;
        EXPECT_EQ(base64_decode(text), Bytes(plain)) << text;
    }
    EXPECT_EQ(base64_decode("TQ"), Bytes("M")) << "two characters give one byte";
    EXPECT_EQ(base64_decode("TWE"), Bytes("Ma")) << "three give two";
    EXPECT_EQ(base64_decode("TWFu\nTWFu"), Bytes("Man")) << "a line break ends the data";
}

// The float inputs of a node, by name.
std::string FirstFloatInput(const GraphNode &node) {
    for (const auto &[name, param] : node.Inputs())
        if (param.type == GRAPH_DATA_FLOAT) return name;
    return {};
}

class PostProcessStorage : public MayaPluginTest {};

TEST_F(PostProcessStorage, AnEmptyGraphIsTwelveZeroBytes) {
    PostProcessor empty;
    std::ostringstream out;
    BuildBinary(&empty, out);
    EXPECT_EQ(out.str(), std::string(12, '\0'));
    StorePostProcessorInScene(&empty);
    MSelectionList list;
    ASSERT_TRUE(list.add("kestra_postprocess"));
    MObject node;
    list.getDependNode(0, node);
    MFnDependencyNode fn(node);
    EXPECT_EQ(fn.typeName(), "network");
    EXPECT_EQ(fn.findPlug("ppd", true).asString(), "AAAAAAAAAAAAAAAA");
    EXPECT_FALSE(fn.findPlug("oneshot_post_process_data", true).isNull());
}

TEST_F(PostProcessStorage, StoreAndReloadKeepNodesFloatsAndRootInNameOrder) {
    PostProcessor graph;
    GraphNode &bloom = *graph.CreateNode(POST_PROCESS_BLOOM, "glow");
    graph.CreateNode(POST_PROCESS_DENOISER, "Clean"); // upper case sorts first
    const std::string param = FirstFloatInput(bloom);
    ASSERT_FALSE(param.empty());
    bloom.SetValue(param, 0.375f, false);
    graph.SetRoot("glow");

    std::ostringstream out;
    BuildBinary(&graph, out);
    const std::string bytes = out.str();
    EXPECT_EQ(bytes.substr(12, 9), std::string("\x05\0\0\0Clean", 9)) << "the first record is \"Clean\"";

    orvane_maya::SceneDelegate delegate(nullptr, false);
    delegate.StorePostProcessor(&graph); // on the main thread: at once
    PostProcessor reloaded;
    delegate.ParsePostProcessor(&reloaded);
    ASSERT_TRUE(reloaded.Node("glow"));
    ASSERT_TRUE(reloaded.Node("Clean"));
    EXPECT_EQ(reloaded.RootName(), "glow");
    EXPECT_EQ(reloaded.Node("glow")->Inputs().at(param).floatValue, 0.375f);
    EXPECT_EQ(dynamic_cast<const PostProcessNode &>(*reloaded.Node("Clean")).Type(), POST_PROCESS_DENOISER);

    // A truncated stream keeps what was read before the cut.
    std::istringstream cut(bytes.substr(0, bytes.size() - 8));
    PostProcessor partial;
    DecodeBinary(&partial, cut);
    EXPECT_TRUE(partial.Node("Clean"));
    EXPECT_EQ(partial.RootName(), "");
    // A length no stream could hold ends the reading instead of allocating it.
    std::string huge = std::string("\x01\0\0\0\0\0\0\0\x02\0\0\0", 12) + std::string("\xff\xff\xff\x7f", 4);
    std::istringstream hostile(huge);
    PostProcessor none;
    DecodeBinary(&none, hostile);
    EXPECT_TRUE(none.Nodes().empty());
}

} // namespace
} // namespace orvane::test

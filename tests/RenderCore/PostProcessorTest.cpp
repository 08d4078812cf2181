// The post-process graph: node kinds, which nodes run, what it requests and
// when it asks to be prepared again.
#include "RenderCore/PostProcessor.h"

#include "Internal/Support/LogCapture.h"
#include "Scene/Camera.h"

#include <orvane/compute/Device.h>
#include <orvane/compute/Stream.h>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace orvane::test {
namespace {

// Kept outside the node, because the graph owns its nodes and destroys one that is replaced. The
// counts can still be read afterwards.
struct Counts {
    int initialized = 0;
    int executed = 0;
};

// Touches neither the device nor the resources it is handed, so the tests can pass a null
// DeviceResource to Initialize and count calls without any real post-processing.
class CountingNode : public PostProcessNode {
public:
    CountingNode(std::string name, Counts &counts) : PostProcessNode{std::move(name)}, counts{counts} {}
    void Initialize(compute::Device &, const DeviceResource *, uint32_t, uint32_t, const NodeMap &) override {
        ++counts.initialized;
    }
    void Execute(const KernelCamera &, uint32_t, compute::Stream &, uint32_t) override { ++counts.executed; }
    PostProcessNodeType Type() const override { return POST_PROCESS_BLOOM; }

private:
    // Used in Initialize and Execute but not on destruction. A Counts may therefore end before the
    // graph does, as `replacement` does below, provided the graph is not run after that.
    Counts &counts;
};

TEST(PostProcessor, CreatesEachKindAndReplacesByName) {
    PostProcessor graph;
    EXPECT_EQ(graph.CreateNode(POST_PROCESS_FOG, "a")->Type(), POST_PROCESS_FOG);
    EXPECT_EQ(graph.CreateNode(POST_PROCESS_DENOISER, "b")->Type(), POST_PROCESS_DENOISER);
    EXPECT_EQ(graph.CreateNode(POST_PROCESS_BLOOM, "a")->Type(), POST_PROCESS_BLOOM) << "replaced, of another kind";
    EXPECT_EQ(graph.Nodes().size(), 2u);
    // An unknown kind is refused with a message, under a name that is taken
    // and under a new one, and the graph stays as it was.
    for (const char *name : {"a", "c"}) {
        LogCapture log;
        // The refusal has to come before the old node is given up: under the taken name "a" the
        // bloom node must survive, and under "c" no entry may appear.
        EXPECT_EQ(graph.CreateNode(static_cast<PostProcessNodeType>(7), name), nullptr) << name;
        EXPECT_NE(log.Text().find("type 7 does not exist"), std::string::npos) << log.Text();
        EXPECT_NE(log.Text().find(name), std::string::npos) << log.Text();
    }
    EXPECT_EQ(graph.Nodes().size(), 2u);
    EXPECT_EQ(static_cast<const PostProcessNode &>(*graph.Node("a")).Type(), POST_PROCESS_BLOOM);
}

TEST(PostProcessor, RequestsTheAOVsOfEveryNodeOnlyWithARoot) {
    PostProcessor graph;
    graph.CreateNode(POST_PROCESS_DENOISER, "denoise");
    graph.CreateNode(POST_PROCESS_FOG, "fog");
    graph.CreateNode(POST_PROCESS_BLOOM, "bloom");
    std::unordered_set<std::string> aovs;
    graph.GetRequiredAOVs(aovs);
    EXPECT_TRUE(aovs.empty()) << "no root";
    graph.SetRoot("bloom");
    graph.GetRequiredAOVs(aovs);
    // Bloom is the root, yet the names include "fog": the request gathers what all nodes want, not
    // just the root. The set is filled by insertion, so a name wanted twice appears once.
    EXPECT_EQ(aovs, (std::unordered_set<std::string>{"normal", "albedo", "fog", "depth"}));
}

TEST(PostProcessor, RunsOnlyTheRootAndOnlyOnceItIsInitialized) {
    compute::Device device = compute::Context{"."}.create_device("cpu");
    compute::Stream stream = device.create_stream();
    const KernelCamera camera;
    Counts root, other;
    PostProcessor graph;
    graph.AddNode(std::make_unique<CountingNode>("root", root));
    graph.AddNode(std::make_unique<CountingNode>("other", other));
    EXPECT_FALSE(graph.NeedRecompile()) << "nothing to prepare without a root";
    graph.SetRoot("root");
    // Setting a root prepares nothing by itself. NeedRecompile reports the missing step, and
    // Initialize is what clears it.
    EXPECT_TRUE(graph.NeedRecompile()) << "a root that was never initialized";
    graph.Execute(&camera, &stream, 0, 1);
    EXPECT_EQ(root.executed, 0) << "an uninitialized root does nothing";

    graph.Initialize(device, nullptr, 4, 4);
    EXPECT_EQ(root.initialized, 1);
    EXPECT_EQ(other.initialized, 1) << "every node is initialized";
    EXPECT_FALSE(graph.NeedRecompile());
    graph.Execute(&camera, &stream, 0, 1);
    EXPECT_EQ(root.executed, 1);
    EXPECT_EQ(other.executed, 0) << "only the root runs";

    Counts replacement;
    graph.AddNode(std::make_unique<CountingNode>("root", replacement));
    // The root is still "root": replacing a node under that name keeps it selected, but the new
    // node has to be initialized before it can run.
    EXPECT_TRUE(graph.NeedRecompile()) << "a replaced node has no device objects";
    graph.Execute(&camera, &stream, 1, 1);
    EXPECT_EQ(replacement.executed, 0);
    graph.Initialize(device, nullptr, 4, 4);
    EXPECT_FALSE(graph.NeedRecompile());
    graph.SetRoot("other");
    // "other" was already initialized along with the rest, twice by now. The change of root alone
    // is enough to ask for a new preparation.
    EXPECT_TRUE(graph.NeedRecompile()) << "another root";
    graph.SetRoot("nobody");
    // A name that no node has counts as no root, so there is nothing to prepare.
    EXPECT_FALSE(graph.NeedRecompile());
    graph.Initialize(device, nullptr, 4, 4);
    // The 1 comes from the Initialize before the root was changed; the last call must not raise it
    // to 2.
    EXPECT_EQ(replacement.initialized, 1) << "a graph without a root initializes nothing";
}

} // namespace
} // namespace orvane::test

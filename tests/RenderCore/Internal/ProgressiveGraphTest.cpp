// A progressive post-process graph on a render core: each node kind as the
// root gives the same image whether the samples come in one call or in
// many, the fog matches its closed form, and the graph's sums go back when
// it is replaced.
#include "RenderCore/Support/RenderCoreFixture.h"

#include "RenderCore/PostProcessor.h"
#include "Scene/ShaderGraph/ParameterBlock.h"
#include "Scene/ShaderGraph/ShaderNode.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

using compute::float4;

constexpr uint32_t W = 16, H = 16;

class ProgressiveGraphTest : public RenderCoreTest {
protected:
    // A render core of W x H with `graph` as its progressive graph, prepared.
    RenderCore &Prepared(PostProcessor &graph) {
        RenderCore &core = MakeCore("cuda");
        core.SetProgressiveProcessor(&graph);
        core.Resize(W, H);
        EXPECT_FALSE(core.IsSamplingReady(true));
        EXPECT_TRUE(core.IsSamplingReady(true));
        return core;
    }
    static std::unique_ptr<PostProcessor> Graph(PostProcessNodeType kind) {
        auto graph = std::make_unique<PostProcessor>();
        graph->CreateNode(kind, "node");
        graph->SetRoot("node");
        return graph;
    }
};

bool SameBytes(const std::vector<float4> &a, const std::vector<float4> &b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float4)) == 0;
}

TEST_F(ProgressiveGraphTest, SplitCallsGiveWhatOneCallGives) {
    // The fog reads the depth; a constant one makes its estimates the same
    // whichever call they come in.
    factory.log->perSample["depth"] = float4{1.5f, 0.0f, 0.0f, 1.0f};
    for (const PostProcessNodeType kind : {POST_PROCESS_FOG, POST_PROCESS_DENOISER, POST_PROCESS_BLOOM}) {
        const auto oneGraph = Graph(kind), splitGraph = Graph(kind);
        RenderCore &one = Prepared(*oneGraph);
        RenderCore &split = Prepared(*splitGraph);
        one.Sample(8, 8);
        for (int call = 0; call < 4; ++call) split.Sample(2, 8);
        const std::string what = "node kind " + std::to_string(static_cast<int>(kind));
        const std::vector<float4> a = Download(one, "beauty"), b = Download(split, "beauty");
        EXPECT_TRUE(SameBytes(a, b)) << what;
        // The node did something: pixel 5 normalizes to (3.5, 5, 1, 1) without it.
        EXPECT_GT(std::abs(a[5].x - 3.5f) + std::abs(a[5].y - 5.0f), 1e-3f) << what;
        if (kind == POST_PROCESS_FOG) {
            EXPECT_TRUE(SameBytes(Download(one, "fog"), Download(split, "fog"))) << what;
            // The AOVs the nodes read keep their sums: they see copies as means.
            EXPECT_FLOAT_EQ(Download(split, "depth")[5].x, 1.5f) << what;
        }
        if (kind == POST_PROCESS_DENOISER) {
            EXPECT_FLOAT_EQ(Download(split, "albedo")[5].y, 5.0f) << what;
        }
        cores.clear();
    }
}

TEST_F(ProgressiveGraphTest, FogMatchesItsClosedForm) {
    struct Row {
        float density, scale, depth, maxDepth;
        float transmittance;
    };
    const std::vector<Row> rows = {
        {0.3f, 1.0f, 1.0f, 10000.0f, std::exp(-0.3f)},
        {0.6f, 2.0f, 1.0f, 10000.0f, std::exp(-0.3f)}, // density per scale
        {0.0f, 1.0f, 1.0f, 10000.0f, 1.0f},            // no density, no fog
        {0.3f, 1.0f, 0.0f, 2.0f, std::exp(-0.6f)},     // nothing hit: the whole max_depth
        {0.3f, 1.0f, 5.0f, 2.0f, std::exp(-0.6f)},     // cut at max_depth
    };
    for (const Row &r : rows) {
        factory.log->perSample["depth"] = float4{r.depth, 0.0f, 0.0f, 1.0f};
        const auto graph = Graph(POST_PROCESS_FOG);
        GraphNode &fog = *graph->Nodes().at("node");
        fog.SetValue("density", r.density, false);
        fog.SetValue("scale", r.scale, false);
        fog.SetValue("max_depth", r.maxDepth, false);
        RenderCore &core = Prepared(*graph);
        core.Sample(3, 3);
        core.Sample(1, 3);
        const std::string what = "density " + std::to_string(r.density) + ", depth " + std::to_string(r.depth);
        // Without lights the fog scatters nothing in: beauty * T, alpha 1.
        const float T = r.transmittance;
        const std::vector<float4> beauty = Download(core, "beauty"), layer = Download(core, "fog");
        for (const size_t i : {size_t{5}, size_t{W * H - 1}}) {
            EXPECT_NEAR(beauty[i].x, 1.5f * T, 1e-5f) << what;
            EXPECT_NEAR(beauty[i].y, float(i) * T, 1e-4f * float(i)) << what;
            EXPECT_NEAR(beauty[i].w, 1.0f, 1e-6f) << what;
            EXPECT_NEAR(layer[i].w, 1.0f - T, 1e-6f) << what << ": the fog AOV holds the mean opacity";
            EXPECT_EQ(layer[i].x, 0.0f) << what;
        }
        cores.clear();
    }
}

TEST_F(ProgressiveGraphTest, ReplacingTheGraphPutsTheSumsBack) {
    factory.log->perSample["depth"] = float4{1.0f, 0.0f, 0.0f, 1.0f};
    const auto graph = Graph(POST_PROCESS_FOG);
    RenderCore &core = Prepared(*graph);
    core.Sample(2, 2);
    EXPECT_NEAR(Download(core, "beauty")[5].y, 5.0f * std::exp(-0.3f), 1e-4f);
    core.SetProgressiveProcessor(nullptr);
    EXPECT_FLOAT_EQ(Download(core, "beauty")[5].y, 5.0f) << "the samples' own mean again";
}

// A node that takes a parameter slot while it is initialized, as the fog's
// light sampler may.
class SlotTakingNode : public PostProcessNode {
public:
    explicit SlotTakingNode(uint32_t &offset) : PostProcessNode{"slot"}, offset{offset} {}
    void Initialize(compute::Device &, const DeviceResource *resource, uint32_t, uint32_t, const NodeMap &) override {
        offset = ShaderNode::ParametersOf(resource).AppendConstant(0x5107u);
    }
    void Execute(const KernelCamera &, uint32_t, compute::Stream &, uint32_t) override {}
    PostProcessNodeType Type() const override { return POST_PROCESS_BLOOM; }

private:
    uint32_t &offset;
};

TEST_F(ProgressiveGraphTest, TheParameterBlockGoesUpAfterTheGraphIsInitialized) {
    uint32_t offset = ~0u;
    PostProcessor graph;
    graph.AddNode(std::make_unique<SlotTakingNode>(offset));
    graph.SetRoot("slot");
    RenderCore &core = Prepared(graph);
    ASSERT_NE(offset, ~0u);
    EXPECT_EQ(core.GetDeviceResource()->shading.parameterBlock->read<uint32_t>(offset), 0x5107u);
}

} // namespace
} // namespace orvane::test

// The post-process byte stream read back from damaged or hand-written
// bytes: what each kind of entry carries, records of a type this build
// lacks, and cut, bit-flipped and oversized streams, which end the reading
// and keep what was decoded before. This program is built a second time
// under AddressSanitizer with the decoder compiled in, so a read past the
// bytes fails it.

#include "shading/PostProcessStorage.h"

#include "Internal/Support/LogCapture.h"

#include "RenderCore/PostProcessor.h"
#include "Scene/PostProcessNode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <sstream>
#include <string>

namespace orvane::test {
namespace {

using namespace orvane::orvane_maya;

// Little-endian fields, as the stream holds them.
struct Bytes {
    std::string s;
    Bytes &U32(uint32_t v) {
        for (int k = 0; k < 4; ++k) s += static_cast<char>((v >> (8 * k)) & 0xff);
        return *this;
    }
    Bytes &F32(float f) {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        return U32(v);
    }
    Bytes &Str(const std::string &t) {
        U32(static_cast<uint32_t>(t.size()));
        s += t;
        return *this;
    }
};

void Decode(PostProcessor &into, const std::string &bytes) {
    std::istringstream in(bytes);
    DecodeBinary(&into, in);
}

// The decoded graph as name -> type.
std::map<std::string, PostProcessNodeType> Types(const PostProcessor &graph) {
    std::map<std::string, PostProcessNodeType> types;
    for (const auto &[name, node] : graph.Nodes())
        if (auto *p = dynamic_cast<const PostProcessNode *>(node.get())) types[name] = p->Type();
    return types;
}

TEST(PostProcessDecoding, FloatsSurviveIntsAndStringsKeepTheirDefaults) {
    // Through the writer: a colour and a float survive; an int and a string
    // parameter go by name and kind only, and the entries after them still
    // line up (the root name is read whole).
    PostProcessor graph;
    GraphNode &fog = *graph.CreateNode(POST_PROCESS_FOG, "haze");
    fog.SetValue("color", compute::float3{0.125f, 0.25f, 0.75f}, false);
    fog.SetValue("density", 0.0625f, false);
    fog.SetValue("samples", 5, true);
    fog.SetValue("label", std::string("thick"), true);
    graph.SetRoot("haze");
    std::ostringstream out;
    BuildBinary(&graph, out);
    PostProcessor reloaded;
    Decode(reloaded, out.str());
    ASSERT_TRUE(reloaded.Node("haze"));
    const auto &inputs = reloaded.Node("haze")->Inputs();
    EXPECT_EQ(inputs.at("color").vectorValue.x, 0.125f);
    EXPECT_EQ(inputs.at("color").vectorValue.y, 0.25f);
    EXPECT_EQ(inputs.at("color").vectorValue.z, 0.75f);
    EXPECT_EQ(inputs.at("density").floatValue, 0.0625f);
    EXPECT_FALSE(inputs.count("samples")) << "no value is stored for an int";
    EXPECT_FALSE(inputs.count("label")) << "nor for a string";
    EXPECT_EQ(reloaded.RootName(), "haze");

    // By hand: "density" recorded as an int carries no value and keeps the
    // new node's default; the float after it is read in its place.
    const float fresh = PostProcessor().CreateNode(POST_PROCESS_FOG, "x")->Inputs().at("density").floatValue;
    Bytes stream;
    stream.U32(1).U32(0).U32(POST_PROCESS_FOG).Str("mist").U32(2);
    stream.Str("density").U32(GRAPH_DATA_INT);
    stream.Str("phase").U32(GRAPH_DATA_FLOAT).F32(0.5f);
    stream.Str("mist");
    PostProcessor byHand;
    Decode(byHand, stream.s);
    ASSERT_TRUE(byHand.Node("mist"));
    EXPECT_EQ(byHand.Node("mist")->Inputs().at("density").floatValue, fresh);
    EXPECT_EQ(byHand.Node("mist")->Inputs().at("phase").floatValue, 0.5f);
    EXPECT_EQ(byHand.RootName(), "mist");
}

TEST(PostProcessDecoding, ARecordOfAnUnknownTypeIsSkippedWithAWarning) {
    Bytes stream;
    stream.U32(3).U32(0);
    stream.U32(POST_PROCESS_BLOOM).Str("glow").U32(1).Str("intensity").U32(GRAPH_DATA_FLOAT).F32(2.0f);
    stream.U32(9).Str("ghost").U32(2);
    stream.Str("tint").U32(GRAPH_DATA_FLOAT3).F32(1).F32(2).F32(3).F32(0);
    stream.Str("amount").U32(GRAPH_DATA_FLOAT).F32(4);
    stream.U32(POST_PROCESS_DENOISER).Str("clean").U32(0);
    stream.Str("glow");
    PostProcessor graph;
    graph.CreateNode(POST_PROCESS_FOG, "kept"); // already there under another name
    LogCapture log;
    Decode(graph, stream.s);
    EXPECT_EQ(Types(graph), (std::map<std::string, PostProcessNodeType>{
                                {"clean", POST_PROCESS_DENOISER}, {"glow", POST_PROCESS_BLOOM}, {"kept", POST_PROCESS_FOG}}));
    EXPECT_EQ(graph.Node("glow")->Inputs().at("intensity").floatValue, 2.0f);
    EXPECT_EQ(graph.RootName(), "glow");
    EXPECT_NE(log.Text().find("\"ghost\""), std::string::npos) << log.Text();
}

TEST(PostProcessDecoding, DamagedStreamsEndTheReadingAndKeepWhatDecoded) {
    PostProcessor graph;
    graph.CreateNode(POST_PROCESS_FOG, "a")->SetValue("color", compute::float3{0.5f, 0.5f, 0.5f}, false);
    graph.CreateNode(POST_PROCESS_BLOOM, "b")->SetValue("threshold", 0.25f, false);
    graph.CreateNode(POST_PROCESS_DENOISER, "c");
    graph.SetRoot("b");
    std::ostringstream out;
    BuildBinary(&graph, out);
    const std::string whole = out.str();
    const auto all = Types(graph);

    // Cut anywhere: the nodes read are some of the stored ones, more the
    // later the cut, and the root only from the whole stream.
    size_t before = 0;
    for (size_t length = 0; length < whole.size(); ++length) {
        PostProcessor cut;
        Decode(cut, whole.substr(0, length));
        const auto types = Types(cut);
        for (const auto &[name, type] : types) {
            ASSERT_TRUE(all.count(name)) << "cut at " << length;
            EXPECT_EQ(type, all.at(name)) << "cut at " << length;
        }
        EXPECT_GE(types.size(), before) << "cut at " << length;
        before = types.size();
        EXPECT_EQ(cut.RootName(), "") << "cut at " << length;
    }
    PostProcessor complete;
    Decode(complete, whole);
    EXPECT_EQ(Types(complete), all);
    EXPECT_EQ(complete.RootName(), "b");

    // Every single bit flipped, and every field position made the largest
    // count: the reading ends inside the bytes (AddressSanitizer watches)
    // with at most as many nodes as records could fit.
    const size_t mostRecords = whole.size() / 12;
    const LogLevelScope quiet(spdlog::level::err); // the flipped types warn
    for (size_t i = 0; i < whole.size(); ++i) {
        for (int bit = 0; bit < 8; ++bit) {
            std::string flipped = whole;
            flipped[i] = static_cast<char>(flipped[i] ^ (1 << bit));
            PostProcessor damaged;
            Decode(damaged, flipped);
            EXPECT_LE(damaged.Nodes().size(), mostRecords) << "byte " << i << " bit " << bit;
        }
        if (i + 4 > whole.size()) continue;
        std::string huge = whole;
        huge.replace(i, 4, std::string(4, '\xff'));
        PostProcessor damaged;
        Decode(damaged, huge);
        EXPECT_LE(damaged.Nodes().size(), mostRecords) << "count at " << i;
    }
}

} // namespace
} // namespace orvane::test

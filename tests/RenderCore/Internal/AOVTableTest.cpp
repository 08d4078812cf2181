// The AOV table built from request lists: registered names, sizes,
// normalizations, statistic links and the element count of the buffer.
#include "RenderCore/Internal/AOVTable.h"

#include "Internal/Support/LogCapture.h"
#include "RenderCore/PostProcessor.h"
#include "Internal/RenderSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <stdexcept>

namespace orvane {
namespace {

// The sides differ, so a swapped width and height changes the 2 * W by 2 * H sizes expected below.
constexpr uint32_t W = 4, H = 3;
// One run at render size takes N = 12 elements. A request with factor f takes f * f * N, so
// "albedo@2" is 8 x 6 = 48 elements, which the cases write as 4 * N.
constexpr uint64_t N = W * H;
using NORM = AOV_NORMALIZATION;

// What one record must hold; width/height 0 means render size.
struct Expected {
    // No default is given here, so every expected record names its normalization, while the fields
    // after it may be left out.
    NORM normalization;
    uint32_t width = 0, height = 0;
    bool cryptomatte = false;
    std::string rule = {};
    int32_t statistic = 0;
    std::string source = {};
};

// One request list and the whole table it must give. The record names are compared as a full set,
// so an extra AOV fails the case just as a missing one does.
struct Case {
    const char *what;
    std::vector<std::string> requests;
    std::map<std::string, Expected> records; // exactly these names
    // Counts every run handed out, including one that no record points to any more.
    uint64_t elements;
    bool variance = false;
};

// Puts the compared fields on one line, so that a failed check on one of them shows the others
// too.
std::string Describe(const AOV &a) {
    return a.name + " norm " + std::to_string(static_cast<int>(a.normalization)) + " size " +
           std::to_string(a.width) + "x" + std::to_string(a.height) + " rule '" + a.lightPathRule + "' stat " +
           std::to_string(a.statistic) + " src '" + a.statisticSource + "'";
}

TEST(AOVTable, RequestListsGiveTheirRecords) {
    // The beauty record is expected in every case, even for an empty list or a refused request,
    // and its run is the first N of each sum.
    const Expected beauty{NORM::PIXEL_WEIGHT};
    // The element sums can be traced by hand. "albedo@2" with "albedo_mse@2" gives 12 for the
    // beauty and 48 each for albedo, its statistic and the "_aux" record, 156 in all. "albedo"
    // followed by "albedo@2" gives 12 + 12 + 48 = 72, although two records remain: the second
    // request replaces the record but does not give back the first run.
    const std::vector<Case> cases = {
        {"empty list", {}, {{"beauty", beauty}}, N},
        {"feature and light-path names",
         {"albedo", "diffuse_d_*", "roughness", "backward_motion_vector"},
         {{"beauty", beauty},
          {"albedo", {NORM::PIXEL_WEIGHT}},
          {"diffuse direct", {NORM::PIXEL_WEIGHT, 0, 0, false, "diffuse_d_*"}},
          {"roughness", {NORM::PIXEL_WEIGHT}},
          {"backward_motion_vector", {NORM::OWN_WEIGHT}}},
         5 * N},
        {"cryptomatte layers",
         {"crypto_mat"},
         {{"beauty", beauty},
          {"crypto_mat", {NORM::PIXEL_WEIGHT}},
          {"crypto_mat00", {NORM::PIXEL_WEIGHT, 0, 0, true}},
          {"crypto_mat01", {NORM::PIXEL_WEIGHT, 0, 0, true}},
          {"crypto_mat02", {NORM::PIXEL_WEIGHT, 0, 0, true}}},
         5 * N},
        {"own size and its statistic",
         {"albedo@2", "albedo_mse@2"},
         {{"beauty", beauty},
          {"albedo", {NORM::OWN_WEIGHT, 2 * W, 2 * H}},
          {"albedo_mse", {NORM::OWN_WEIGHT, 2 * W, 2 * H, false, "", 2, "albedo"}},
          {"albedo_mse_aux", {NORM::NONE, 2 * W, 2 * H}}},
         N + 12 * N,
         true},
        {"render size then own size: the first run is orphaned",
         {"albedo", "albedo@2"},
         {{"beauty", beauty}, {"albedo", {NORM::OWN_WEIGHT, 2 * W, 2 * H}}},
         2 * N + 4 * N},
        {"own size then render size: the own size stays",
         {"albedo@2", "albedo"},
         {{"beauty", beauty}, {"albedo", {NORM::OWN_WEIGHT, 2 * W, 2 * H}}},
         N + 4 * N},
        {"factor 0 is the render size", {"albedo@0"}, {{"beauty", beauty}, {"albedo", {NORM::PIXEL_WEIGHT}}}, 2 * N},
        {"statistic of the beauty",
         {"beauty_mse"},
         {{"beauty", beauty},
          {"beauty_mse", {NORM::OWN_WEIGHT, 0, 0, false, "", 2, "beauty"}},
          {"beauty_mse_aux", {NORM::NONE}}},
         3 * N,
         true},
        {"statistic without its source", {"roughness_var"}, {{"beauty", beauty}}, N, true},
        {"variance of a light-path rule finds its display name",
         {"diffuse_d_*", "diffuse_d_*_var"},
         {{"beauty", beauty},
          {"diffuse direct", {NORM::PIXEL_WEIGHT, 0, 0, false, "diffuse_d_*"}},
          {"diffuse_d_*_var", {NORM::OWN_WEIGHT, 0, 0, false, "", 1, "diffuse direct"}},
          {"diffuse_d_*_var_aux", {NORM::NONE}}},
         4 * N,
         true},
        {"a display name first takes the name without a rule",
         {"diffuse direct", "diffuse_d_*"},
         {{"beauty", beauty}, {"diffuse direct", {NORM::PIXEL_WEIGHT}}},
         2 * N},
        {"cryptomatte with a factor is refused", {"crypto_prim@2"}, {{"beauty", beauty}}, N},
    };
    RenderSettings settings;
    for (const Case &c : cases) {
        // The builder takes the list by modifiable reference and may append to it, so each case
        // works on a copy of its constant list.
        std::vector<std::string> requests = c.requests;
        AOVTable table;
        {
            // The capture ends with this scope, before the checks.
            test::LogCapture quiet;
            table = BuildAOVTable(requests, settings, nullptr, W, H);
        }
        EXPECT_EQ(table.elementCount, c.elements) << c.what;
        EXPECT_EQ(table.varianceNeeded, c.variance) << c.what;
        // Equal sizes, together with finding each expected name below, show that the table holds
        // exactly those names.
        EXPECT_EQ(table.aovs.size(), c.records.size()) << c.what;
        EXPECT_EQ(table.aovs.at("beauty").offset, 0u) << c.what;
        for (const auto &[name, e] : c.records) {
            const auto it = table.aovs.find(name);
            // A fatal check, because the iterator is dereferenced next. It ends the whole test, so
            // later cases do not run after a missing name.
            ASSERT_NE(it, table.aovs.end()) << c.what << ": " << name;
            const AOV &a = it->second;
            const std::string d = std::string(c.what) + ": " + Describe(a);
            EXPECT_EQ(a.name, name) << d;
            EXPECT_EQ(a.normalization, e.normalization) << d;
            EXPECT_EQ(a.width, e.width) << d;
            EXPECT_EQ(a.height, e.height) << d;
            EXPECT_EQ(a.isCryptomatte, e.cryptomatte) << d;
            EXPECT_EQ(a.lightPathRule, e.rule) << d;
            EXPECT_EQ(a.statistic, e.statistic) << d;
            EXPECT_EQ(a.statisticSource, e.source) << d;
            // A run must end inside the buffer. Width 0 stands for render size and counts as N;
            // otherwise the product is taken in 64 bits.
            EXPECT_LE(a.offset + (a.width ? uint64_t{a.width} * a.height : N), table.elementCount) << d;
            // What is expected to be custom follows from the name and rule rather than from a
            // column in the cases. Statistics, their "_aux" records and numbered cryptomatte
            // layers all count as custom. "diffuse direct" does so only when it was requested by
            // that name and has no rule.
            const bool custom = e.rule.empty() && name != "beauty" && name != "albedo" && name != "crypto_mat" &&
                                name != "backward_motion_vector";
            EXPECT_EQ(a.isCustom, custom) << d;
            // Only a statistic has an auxiliary run to point at. The "_aux" record itself has
            // statistic 0, so no "_aux_aux" is looked up.
            if (e.statistic) {
                EXPECT_EQ(a.auxOffset, table.aovs.at(name + "_aux").offset) << d;
            }
        }
    }
}

// Mixes factors, cryptomatte layers and a statistic whose factor disagrees with its source, then
// checks the layout as a whole rather than record by record.
TEST(AOVTable, RunsDoNotOverlap) {
    std::vector<std::string> requests = {"albedo@2", "crypto_prim", "normal", "albedo_var@3", "p@3"};
    RenderSettings settings;
    const AOVTable table = BuildAOVTable(requests, settings, nullptr, W, H);
    std::vector<std::pair<uint64_t, uint64_t>> runs;
    for (const auto &[name, a] : table.aovs) runs.emplace_back(a.offset, a.offset + (a.width ? uint64_t{a.width} * a.height : N));
    // Once the runs are sorted by start, comparing each with the one before is enough to rule out
    // any overlap.
    std::sort(runs.begin(), runs.end());
    for (size_t i = 1; i < runs.size(); ++i) EXPECT_LE(runs[i - 1].second, runs[i].first);
    EXPECT_EQ(runs.back().second, table.elementCount);
    EXPECT_EQ(table.aovs.at("p").width, 3 * W);
    // The request asks for factor 3, but albedo was registered with factor 2, so the width is 8
    // and not 12.
    EXPECT_EQ(table.aovs.at("albedo_var").width, 2 * W) << "a statistic takes its source's size";
}

TEST(AOVTable, SettingsAndTheProgressiveGraphAddTheirAOVs) {
    RenderSettings settings;
    settings.setBool("adaptiveSampling", true);
    settings.postProcess.denoise = true;
    // This empty list serves all three builds. The single AOV expected from the second one also
    // shows that the first build left no names in it.
    std::vector<std::string> requests;
    AOVTable table = BuildAOVTable(requests, settings, nullptr, W, H);
    EXPECT_TRUE(table.varianceNeeded);
    ASSERT_TRUE(table.aovs.count("albedo") && table.aovs.count("normal") && table.aovs.count("beauty_var_aux"));
    EXPECT_EQ(table.aovs.at("beauty_var").statisticSource, "beauty");
    EXPECT_EQ(table.aovs.at("beauty_var").auxOffset, table.aovs.at("beauty_var_aux").offset);
    // The five runs are beauty, albedo, normal, beauty_var and beauty_var_aux, all at render size.
    EXPECT_EQ(table.elementCount, 5 * N);

    // A node that does no rendering work; its one contribution is the pair of AOV names it
    // requires.
    struct FogLike : PostProcessNode {
        FogLike() : PostProcessNode("fog") {}
        void Initialize(compute::Device &, const DeviceResource *, uint32_t, uint32_t, const NodeMap &) override {}
        void Execute(const KernelCamera &, uint32_t, compute::Stream &, uint32_t) override {}
        PostProcessNodeType Type() const override { return POST_PROCESS_FOG; }
        void GetRequiredAOVs(std::unordered_set<std::string> &aovs) const override { aovs.insert({"depth", "fog_*"}); }
    };
    PostProcessor graph;
    graph.AddNode(std::make_unique<FogLike>());
    RenderSettings plain;
    table = BuildAOVTable(requests, plain, &graph, W, H);
    EXPECT_EQ(table.aovs.size(), 1u) << "a graph without a root requests nothing";
    // Nodes count only once a root is set, so the same graph now brings in its requests.
    graph.SetRoot("fog");
    table = BuildAOVTable(requests, plain, &graph, W, H);
    EXPECT_TRUE(table.aovs.count("depth"));
    // This rule keeps its own text as the record name, unlike "diffuse_d_*", which is filed under
    // "diffuse direct".
    EXPECT_EQ(table.aovs.at("fog_*").lightPathRule, "fog_*");
}

TEST(AOVTable, DenoiserXAppendsItsListOnce) {
    RenderSettings settings;
    settings.setBool("DenoiserX", true);
    std::vector<std::string> requests = {"albedo@2"};
    // The returned table is dropped, because this call is made for what it appends to the list.
    BuildAOVTable(requests, settings, nullptr, W, H);
    EXPECT_EQ(requests.size(), 23u) << "\"albedo@2\" was already requested";
    EXPECT_EQ(requests[1], "diffuse_d_*");
    EXPECT_EQ(requests.back(), "backward_motion_vector_mse@2");
    const AOVTable table = BuildAOVTable(requests, settings, nullptr, W, H);
    // The second build finds every name already present and adds none, so repeated builds with one
    // list do not make it grow.
    EXPECT_EQ(requests.size(), 23u);
    EXPECT_EQ(table.aovs.at("normal_mse").width, 2 * W);
    EXPECT_EQ(table.aovs.at("roughness").width, 2 * W);
    EXPECT_EQ(table.aovs.at("specular indirect").lightPathRule, "specular_i_*");
}

// A factor without digits and one too large for the number type fail with different exceptions,
// the same split that the std::stoi family makes.
TEST(AOVTable, BadFactorsThrow) {
    RenderSettings settings;
    for (const auto &[request, out_of_range] :
         std::vector<std::pair<std::string, bool>>{{"albedo@x", false}, {"albedo@", false},
                                                   {"albedo@99999999999999999999999", true}}) {
        std::vector<std::string> requests = {request};
        if (out_of_range) EXPECT_THROW(BuildAOVTable(requests, settings, nullptr, W, H), std::out_of_range) << request;
        else EXPECT_THROW(BuildAOVTable(requests, settings, nullptr, W, H), std::invalid_argument) << request;
    }
}

} // namespace
} // namespace orvane

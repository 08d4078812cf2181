// Look-ups of the foreign-shader mapping tables per second, the way a scene
// translation makes them: for every attribute of every shading node, whether
// the type and the (type, parameter) pair are mapped, and the value set or
// the link made. The property look-up builds its key in place and finds it
// as a view; the same look-up with a std::string key built per call (what a
// plain map of strings needs) is measured beside it, and their ratio printed.
// Also: the one-time load of both texts.

#include "shadermapping/ShaderMapping.h"
#include "shadermapping/ShaderMappingTables.h"
#include "shadermapping/ShaderMappingTexts.h"

#include "Scene/ShaderGraph/GraphNode.h"
#include "Scene/ShaderGraph/ShaderGraph.h"

#include "Support/RateReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

using namespace orvane;

namespace {

using Pair = std::pair<std::string, std::string>;

// Every row of the shipped property text as (type, parameter), interleaved
// with as many pairs that have no row (a translation asks about every
// attribute of a node, most of which are unmapped).
const std::vector<Pair> &Queries() {
    static const std::vector<Pair> queries = [] {
        std::vector<Pair> out;
        for (const auto &[key, mapping] : MappedProperties()) {
            const size_t colon = key.rfind(':');
            out.emplace_back(key.substr(0, colon), key.substr(colon + 1));
            out.emplace_back(key.substr(0, colon), key.substr(colon + 1) + "Unmapped");
        }
        return out;
    }();
    return queries;
}

void BM_HasMappedProperty(benchmark::State &state) {
    const auto &queries = Queries();
    size_t i = 0, hits = 0;
    for (auto _ : state) {
        const Pair &q = queries[i++ % queries.size()];
        hits += HasMappedProperty(q.first, q.second);
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HasMappedProperty);

// The same look-up with the key built as a std::string per call.
void BM_StringKeyProperty(benchmark::State &state) {
    const auto &queries = Queries();
    const ShaderPropertyMap &properties = MappedProperties();
    size_t i = 0, hits = 0;
    for (auto _ : state) {
        const Pair &q = queries[i++ % queries.size()];
        hits += properties.find(q.first + ":" + q.second) != properties.end();
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StringKeyProperty);

void BM_IsMappedNodeType(benchmark::State &state) {
    const auto &queries = Queries();
    size_t i = 0, hits = 0;
    for (auto _ : state)
        hits += IsMappedNodeType(queries[i++ % queries.size()].first);
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IsMappedNodeType);

// The values of an aiStandardSurface, each set through its row.
void BM_SetMappedValue(benchmark::State &state) {
    ShaderGraph graph;
    GraphNode *node = CreateMappedNode(&graph, "aiStandardSurface", "surface");
    std::vector<std::string> parameters;
    for (const auto &[key, mapping] : MappedProperties())
        if (key.rfind("aiStandardSurface:", 0) == 0)
            parameters.push_back(key.substr(key.find(':') + 1));
    size_t i = 0;
    float value = 0.5f;
    for (auto _ : state)
        SetMappedValue(node, "aiStandardSurface", parameters[i++ % parameters.size()], value);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SetMappedValue);

// Parsing both texts into fresh tables: what the first look-up pays once.
void BM_LoadTables(benchmark::State &state) {
    for (auto _ : state) {
        ShaderTypeMap types;
        ShaderPropertyMap properties;
        ParseShaderTypeText(shaderMappingTypeText, types);
        ParseShaderPropertyText(shaderMappingPropertyText, properties);
        benchmark::DoNotOptimize(properties.size());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LoadTables)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    orvane::bench::RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto &r = reporter.rates;
    if (r.count("BM_HasMappedProperty") && r.count("BM_StringKeyProperty"))
        std::printf("property look-up, in-place key vs std::string key: %.2fx\n",
                    r.at("BM_HasMappedProperty") / r.at("BM_StringKeyProperty"));
    benchmark::Shutdown();
    return 0;
}

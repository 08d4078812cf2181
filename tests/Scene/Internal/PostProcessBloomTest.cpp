// The bloom node's parameters.

#include "Scene/Internal/PostProcessBloom.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(PostProcessBloomTest, Parameters) {
    PostProcessBloom bloom{"bloom"};
    EXPECT_EQ(bloom.Type(), POST_PROCESS_BLOOM);
    std::vector<std::string> names;
    for (const auto &[name, param] : bloom.Inputs()) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"in", "intensity", "scale", "threshold"}));
    ASSERT_EQ(bloom.Outputs().size(), 1u);
    EXPECT_EQ(bloom.Outputs().at("out").type, GRAPH_DATA_IMAGE);
    EXPECT_EQ(bloom.ValueType("intensity"), GRAPH_DATA_FLOAT);
    EXPECT_EQ(bloom.ValueType("in"), GRAPH_DATA_IMAGE);
    EXPECT_EQ(bloom.Inputs().at("intensity").floatValue, 1.0f);
    EXPECT_EQ(bloom.Inputs().at("threshold").floatValue, 0.0f);
    EXPECT_EQ(bloom.Inputs().at("scale").floatValue, 1.0f);
    EXPECT_EQ(bloom.Output(), nullptr);

    bloom.SetValue("threshold", 0.5f, false);
    EXPECT_EQ(bloom.Inputs().at("threshold").floatValue, 0.5f);
    bloom.SetValue("threshold", 1, false);
    EXPECT_EQ(bloom.Inputs().at("threshold").floatValue, 0.5f);
    EXPECT_EQ(bloom.ValueType("threshold"), GRAPH_DATA_FLOAT);
}

} // namespace
} // namespace orvane

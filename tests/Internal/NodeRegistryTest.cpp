#include "Internal/NodeRegistry.h"

#include <gtest/gtest.h>

#include <string>

namespace orvane {
namespace {

// Node classes are not needed to test the mechanism: the factories hand out
// distinct addresses, which are compared and never dereferenced.
char nodeA, nodeB;
std::string lastName;

ShaderNode *MakeA(const std::string &name) {
    lastName = name;
    return reinterpret_cast<ShaderNode *>(&nodeA);
}
ShaderNode *MakeB(const std::string &) { return reinterpret_cast<ShaderNode *>(&nodeB); }

// Registered while the test program loads, as node classes register themselves.
const node_registry::AutoRegister loadTimeRegistration{"test_load_time_token", MakeA};

TEST(NodeRegistry, LoadTimeRegistrationCreatesNodesByToken) {
    EXPECT_EQ(node_registry::CreateNode("test_load_time_token", "my node"), reinterpret_cast<ShaderNode *>(&nodeA));
    EXPECT_EQ(lastName, "my node");
}

TEST(NodeRegistry, UnknownTokenGivesNullAndAMessage) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(node_registry::CreateNode("no_such_token", "n"), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[orvane] Unknown node type token: 'no_such_token'\n");
}

TEST(NodeRegistry, DuplicateTokenIsReportedAndReplaced) {
    node_registry::AutoRegister first{"test_duplicate", MakeA};
    testing::internal::CaptureStderr();
    node_registry::AutoRegister second{"test_duplicate", MakeB};
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[orvane] Duplicate node registration for token 'test_duplicate' \u2014 overwriting.\n");
    EXPECT_EQ(node_registry::CreateNode("test_duplicate", "n"), reinterpret_cast<ShaderNode *>(&nodeB));
}

} // namespace
} // namespace orvane

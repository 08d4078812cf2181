#include "Internal/NodeRegistry.h"

#include "Internal/Support/LogCapture.h"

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

// The messages go through the logger (so --quiet and the host's log level
// reach them), not to standard error.
TEST(NodeRegistry, UnknownTokenGivesNullAndAnError) {
    test::LogCapture log("%l %v");
    testing::internal::CaptureStderr();
    EXPECT_EQ(node_registry::CreateNode("no_such_token", "n"), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(log.Text(), "error Unknown node type token: 'no_such_token'\n");
}

TEST(NodeRegistry, DuplicateTokenIsReportedAndReplaced) {
    node_registry::AutoRegister first{"test_duplicate", MakeA};
    test::LogCapture log("%l %v");
    node_registry::AutoRegister second{"test_duplicate", MakeB};
    EXPECT_EQ(log.Text(), "warning Duplicate node registration for token 'test_duplicate' \u2014 overwriting.\n");
    EXPECT_EQ(node_registry::CreateNode("test_duplicate", "n"), reinterpret_cast<ShaderNode *>(&nodeB));
}

// RegisterNode replaces silently; the registry is the one CreateNode reads.
TEST(NodeRegistry, RegisterNodeReplacesSilently) {
    node_registry::RegisterNode("test_silent", MakeA);
    test::LogCapture log;
    node_registry::RegisterNode("test_silent", MakeB);
    EXPECT_EQ(log.Text(), "");
    EXPECT_EQ(node_registry::CreateNode("test_silent", "n"), reinterpret_cast<ShaderNode *>(&nodeB));
    ASSERT_EQ(node_registry::GetRegistry().count("test_silent"), 1u);
    EXPECT_EQ(node_registry::GetRegistry().at("test_silent")("m"), reinterpret_cast<ShaderNode *>(&nodeB));
    EXPECT_EQ(node_registry::GetRegistry().count("test_load_time_token"), 1u) << "load-time registrations are there";
}

} // namespace
} // namespace orvane

#include "RenderCore/Internal/Remote/RemoteLog.h"

#include "RenderCore/Support/RemoteFakeNode.h"

#include <gtest/gtest.h>

#include <regex>

namespace orvane::remote {
namespace {

TEST(RemoteLog, LineFormat) {
    EXPECT_EQ(FormatLogTime(14, 3, 7, 125), "[14:03:07.125] ");
    EXPECT_EQ(FormatLogTime(0, 0, 0, 5), "[00:00:00.005] ");
    test::RemoteLogCapture log;
    remote_log("node locked");
    remote_log_error("heartbeat send failed");
    EXPECT_TRUE(std::regex_match(log.Text(), std::regex{"\\[\\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\] \\[remote\\] node locked\n"
                                                        "\\[\\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\] \\[remote\\]\\[ERROR\\] "
                                                        "heartbeat send failed\n"}))
        << log.Text();
}

} // namespace
} // namespace orvane::remote

// The remote client's lines go through the core's logger at their levels,
// so a host's log level (orvane-render's --quiet: errors only) applies to
// them as to the core's other messages.
#include "RenderCore/Internal/Remote/RemoteLog.h"

#include "RenderCore/Support/RemoteFakeNode.h"

#include <gtest/gtest.h>

namespace orvane::remote {
namespace {

TEST(RemoteLog, LinesGoThroughTheLoggerAtTheirLevels) {
    {
        test::RemoteLogCapture log;
        remote_log("node locked");
        remote_log_warning("no node list");
        remote_log_error("heartbeat send failed");
        EXPECT_EQ(log.Text(), "info: [remote] node locked\n"
                              "warning: [remote] no node list\n"
                              "error: [remote] heartbeat send failed\n");
    }
    test::RemoteLogCapture log;
    {
        test::LogLevelScope errorsOnly{spdlog::level::err};
        remote_log("node locked");
        remote_log_warning("no node list");
        remote_log_error("heartbeat send failed");
    }
    EXPECT_EQ(log.Text(), "error: [remote] heartbeat send failed\n");
}

} // namespace
} // namespace orvane::remote

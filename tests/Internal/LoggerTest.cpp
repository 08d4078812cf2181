#include "Internal/Logger.h"

#include "Internal/Support/LogCapture.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <orvane/compute/Log.h>


namespace {

// Counts how often it is formatted, to see that disabled messages are not.
struct Counted {
    int *formats;
};

} // namespace

template <>
struct fmt::formatter<Counted> : fmt::formatter<int> {
    auto format(const Counted &c, fmt::format_context &ctx) const {
        return fmt::formatter<int>::format(++*c.formats, ctx);
    }
};

namespace orvane {
namespace {

// Adds a capturing sink to the process-wide logger for one test.
class LoggerTest : public ::testing::Test {
protected:
    void TearDown() override { logger::set_log_level(4); }
    test::LogCapture log{"%l|%v"};
};

TEST_F(LoggerTest, IsTheOrvConsoleLoggerAtInfoOutsideTheRegistry) {
    auto &log = logger::default_logger();
    EXPECT_EQ(&log, &logger::default_logger());
    EXPECT_EQ(log.name(), "orv_console");
    EXPECT_EQ(log.level(), spdlog::level::info);
    EXPECT_EQ(log.flush_level(), spdlog::level::info);
    EXPECT_EQ(spdlog::get("orv_console"), nullptr);
}

TEST_F(LoggerTest, HostLevelsMapToSpdlogLevels) {
    const std::pair<unsigned, spdlog::level::level_enum> table[] = {
        {0, spdlog::level::off},   {1, spdlog::level::critical}, {2, spdlog::level::err},
        {3, spdlog::level::warn},  {4, spdlog::level::info},     {5, spdlog::level::debug},
        {6, spdlog::level::trace}, {7, spdlog::level::info},     {9, spdlog::level::info},
    };
    for (const auto &[host, level] : table) {
        logger::set_log_level(host);
        EXPECT_EQ(logger::default_logger().level(), level) << "host level " << host;
    }
}

TEST_F(LoggerTest, FrontEndsLogAtTheirLevelAndSkipFormattingWhenDisabled) {
    int formats = 0;
    logger::set_log_level(3);
    logger::message("hidden {}", Counted{&formats});
    EXPECT_EQ(formats, 0) << "a disabled message must not be formatted";
    logger::warning("w {} {}", 1, "two");
    logger::error("e {}", Counted{&formats});
    EXPECT_EQ(formats, 1);
    logger::set_log_level(4);
    logger::message("m {:.1f}", 2.5);
    EXPECT_EQ(log.Text(), "warning|w 1 two\nerror|e 1\ninfo|m 2.5\n");
}

// The kernel layer's messages, a fatal one included, reach the logger at
// their levels, and the logger's level (a host's --quiet) applies to them.
TEST_F(LoggerTest, KernelLayerMessagesReachTheLoggerAtTheirLevels) {
    logger::set_log_level(6);
    compute::log(compute::LogLevel::debug, "d");
    compute::log(compute::LogLevel::info, "i");
    compute::log(compute::LogLevel::warning, "from the layer");
    compute::log(compute::LogLevel::error, "e");
    EXPECT_EQ(log.Text(), "debug|d\ninfo|i\nwarning|from the layer\nerror|e\n");
    log.Clear();
    logger::set_log_level(2); // errors only
    compute::log(compute::LogLevel::info, "i");
    compute::log(compute::LogLevel::warning, "w");
    compute::log(compute::LogLevel::error, "e");
    EXPECT_EQ(log.Text(), "error|e\n");
}

TEST(LoggerDeathTest, AKernelLayerFatalMessageReachesTheLoggerBeforeTheEnd) {
    const auto fatal = [] {
        // A sink of the test's own writes what the logger received where the
        // death test reads it.
        logger::default_logger().sinks().push_back(std::make_shared<spdlog::sinks::stderr_sink_st>());
        logger::default_logger().sinks().back()->set_pattern("logged %l|%v");
        compute::fatal("no device");
    };
    EXPECT_DEATH(fatal(), "logged error\\|fatal: no device");
}

} // namespace
} // namespace orvane

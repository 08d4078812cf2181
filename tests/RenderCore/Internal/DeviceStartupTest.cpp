// Start-up and shut-down of the process-wide device, and the logging entry
// points. The device and Streamline start once per process, so each test of
// them runs in a process of its own without any start-up before it, whatever
// ran before it in this program and in whichever order.
#include "RenderCore/RenderCore.h"

#include "Internal/Logger.h"
#include "Internal/Support/LogCapture.h"
#include "Internal/Support/TempFolder.h"
#include "Internal/ImageKernels/SharedKernels.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

namespace orvane {
namespace {

class DeviceStartupTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static test::TempFolder cache;
        setenv("XDG_CACHE_HOME", cache.path.c_str(), 1);
    }
    // Initialize, returning what it logged.
    std::string Start(const std::string &path, const std::string &backend, int index = -1) {
        test::LogCapture log;
        RenderCore::Initialize(path, backend, index);
        return log.Text();
    }
    // Runs `body` in the test program started again for this test alone (a
    // fresh process); it passes when none of its expectations failed there.
    template <typename Body>
    void InFreshProcess(Body body) {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        EXPECT_EXIT(
            {
                body();
                std::exit(::testing::Test::HasFailure() ? 1 : 0);
            },
            ::testing::ExitedWithCode(0), "");
    }
};

TEST_F(DeviceStartupTest, ShutDownWithoutStartUpIsHarmless) {
    InFreshProcess([&] {
        RenderCore::Uninitialize();
        RenderCore::Uninitialize();
        EXPECT_EQ(RenderCore::Backend(), "");
        EXPECT_EQ(RenderCore::GetDevice(), nullptr);
        EXPECT_EQ(RenderCore::GetDeviceHandle(), nullptr);
        EXPECT_EQ(RenderCore::GetDeviceIdx(), 0);
    });
}

TEST_F(DeviceStartupTest, SameBackendKeepsTheDevice) {
    InFreshProcess([&] {
        EXPECT_NE(Start("", "cuda").find("initialize cuda backend"), std::string::npos);
        EXPECT_EQ(RenderCore::WorkingPath(), utility::GetLibraryDirectory());
        void *device = RenderCore::GetDevice();
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(RenderCore::Backend(), "cuda");
        EXPECT_TRUE(SharedKernels::Manager()->Compiled());

        // Same name, other index and working path: nothing is re-created, the
        // shared kernels are rebuilt.
        EXPECT_EQ(Start("/somewhere/else", "cuda", 1).find("initialize"), std::string::npos);
        EXPECT_EQ(RenderCore::GetDevice(), device);
        EXPECT_EQ(RenderCore::WorkingPath(), "/somewhere/else");
        EXPECT_TRUE(SharedKernels::Manager()->Compiled());
        EXPECT_EQ(RenderCore::GetDeviceIdx(), 0);
    });
}

TEST_F(DeviceStartupTest, AnotherBackendReplacesTheDeviceAndDxStartsStreamlineOnce) {
    InFreshProcess([&] {
        Start("", "cuda");
        const std::string logged = Start("/work/path", "dx");
        EXPECT_NE(logged.find("initialize dx backend"), std::string::npos);
        EXPECT_EQ(RenderCore::Backend(), "dx");
        // Streamline has no Direct3D device here: its start fails, is reported
        // through the logger, and is not tried again.
        EXPECT_NE(logged.find("/work/path/sl\nerror init streamline\n"), std::string::npos) << logged;
        Start("", "fallback");
        EXPECT_EQ(Start("", "dx").find("streamline"), std::string::npos);
    });
}

TEST_F(DeviceStartupTest, ShutDownDestroysOnlyCudaAndMetalDevices) {
    InFreshProcess([&] {
        for (const char *kept : {"dx", "fallback", "vk"}) {
            Start("", kept);
            void *device = RenderCore::GetDevice();
            RenderCore::Uninitialize();
            EXPECT_EQ(RenderCore::Backend(), kept);
            EXPECT_EQ(RenderCore::GetDevice(), device) << kept;
            EXPECT_EQ(Start("", kept).find("initialize"), std::string::npos) << kept << " is reused";
        }
        Start("", "cuda");
        RenderCore::Uninitialize();
        EXPECT_EQ(RenderCore::Backend(), "");
        EXPECT_EQ(RenderCore::GetDevice(), nullptr);
        EXPECT_EQ(RenderCore::GetDeviceHandle(), nullptr);
        EXPECT_FALSE(SharedKernels::Manager()->Compiled());
        EXPECT_NE(Start("", "cuda").find("initialize cuda backend"), std::string::npos);
        EXPECT_NE(RenderCore::GetDeviceHandle(), nullptr);
    });
}

TEST_F(DeviceStartupTest, HostLogLevels) {
    const std::vector<std::pair<unsigned, spdlog::level::level_enum>> table = {
        {0, spdlog::level::off},  {1, spdlog::level::critical}, {2, spdlog::level::err},
        {3, spdlog::level::warn}, {4, spdlog::level::info},     {5, spdlog::level::debug},
        {6, spdlog::level::trace}, {7, spdlog::level::info},    {1000, spdlog::level::info},
    };
    for (const auto &[host, level] : table) {
        RenderCore::SetLogLevel(host);
        EXPECT_EQ(logger::default_logger().level(), level) << host;
    }
    test::LogCapture log;
    RenderCore::SetLogLevel(0);
    RenderCore::LogError("silenced");
    EXPECT_EQ(log.Text(), "");
    RenderCore::SetLogLevel(3);
    RenderCore::LogMessage("below the level");
    RenderCore::LogWarning("a {} brace");
    RenderCore::LogError("an error");
    EXPECT_EQ(log.Text(), "a {} brace\nan error\n");
    RenderCore::SetLogLevel(4);
}

TEST_F(DeviceStartupTest, BuildInfoIsVersionAndTimeStamp) {
    const std::string info = RenderCore::BuildInfo();
    EXPECT_EQ(info.size(), 38u);
    EXPECT_TRUE(std::regex_match(info, std::regex(R"(Ver\. 0\.9\.18; build \d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})")))
        << info;
}

} // namespace
} // namespace orvane

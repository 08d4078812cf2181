#include "Internal/InKernelProfiler.h"

#include "Internal/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <sstream>

namespace orvane {
namespace {

using compute::BufferView;

// Busy-waits a fixed number of device-clock ticks: a lower bound on what the
// profiler must measure, whatever the machine's load.
constexpr uint64_t spinTicks = 20000;
void Spin() {
    const uint64_t start = compute::device_clock();
    while (compute::device_clock() - start < spinTicks) {}
}

class InKernelProfilerTest : public ::testing::Test {
protected:
    std::vector<float> Results(const InKernelClockBasedProfiler &p) {
        std::vector<float> host(256);
        stream << p.ResultBuffer().copy_to(host.data()) << compute::synchronize();
        return host;
    }
    // The printed lines between the banners, as (name, value).
    std::vector<std::pair<std::string, float>> Printed() {
        std::vector<std::pair<std::string, float>> rows;
        std::istringstream lines(log.Text());
        std::string line;
        EXPECT_TRUE(std::getline(lines, line) && line == "=======PROFILER=======") << log.Text();
        while (std::getline(lines, line) && line != "=======END=======") {
            std::istringstream fields(line);
            std::string name, colon;
            float value = -1;
            fields >> name >> colon >> value;
            EXPECT_EQ(colon, ":") << line;
            rows.emplace_back(name, value);
        }
        EXPECT_EQ(line, "=======END=======");
        log.Clear();
        return rows;
    }

    compute::Device device{"cpu", {}};
    compute::Stream stream = device.create_stream();
    test::LogCapture log;
};

TEST_F(InKernelProfilerTest, SumsSectionsOverThreadsInSlotOrderAndPrintsByName) {
    InKernelClockBasedProfiler profiler(device);
    EXPECT_GT(profiler.ClockRate(), 1e6);
    EXPECT_EQ(Results(profiler), std::vector<float>(256, 0.0f)) << "the result buffer starts zeroed";

    const std::vector<std::string> sections{"b", "a"};
    auto shader = device.compile<1>([&profiler, sections](BufferView<float> unused) {
        profiler.InKernelInitialize(sections);
        profiler.Tic("b");
        Spin();
        profiler.Toc();
        for (int i = 0; i < 2; ++i) { // two intervals of one section both count
            profiler.Tic("a");
            Spin();
            profiler.Toc();
        }
        profiler.InKernelFinalize();
    });
    compute::Buffer<float> dummy = device.create_buffer<float>(1);
    constexpr uint threads = 64;
    stream << shader(dummy.view()).dispatch(threads) << compute::synchronize();

    const double minimum = threads * spinTicks / profiler.ClockRate(); // seconds
    const auto results = Results(profiler);
    EXPECT_GE(results[0], 0.999 * minimum) << "b registered first: slot 0";
    EXPECT_GE(results[1], 0.999 * 2 * minimum) << "a: slot 1, both intervals";
    for (size_t i = 2; i < results.size(); ++i) EXPECT_EQ(results[i], 0.0f);

    profiler.PrintProfilingResult(stream);
    const auto printed = Printed();
    ASSERT_EQ(printed.size(), 2u);
    EXPECT_EQ(printed[0].first, "a");
    EXPECT_EQ(printed[1].first, "b");
    EXPECT_NEAR(printed[0].second, results[1], 1e-3 * results[1]);
    EXPECT_NEAR(printed[1].second, results[0], 1e-3 * results[0]);

    // The print reset the sums.
    profiler.PrintProfilingResult(stream);
    const auto again = Printed();
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[0].second, 0.0f);
    EXPECT_EQ(again[1].second, 0.0f);
}

TEST_F(InKernelProfilerTest, NoSectionsPrintsOnlyTheBanners) {
    InKernelClockBasedProfiler profiler(device);
    auto shader = device.compile<1>([&profiler](BufferView<float>) {
        profiler.InKernelInitialize({});
        profiler.InKernelFinalize();
    });
    compute::Buffer<float> dummy = device.create_buffer<float>(1);
    stream << shader(dummy.view()).dispatch(8u) << compute::synchronize();
    profiler.PrintProfilingResult(stream);
    EXPECT_TRUE(Printed().empty());
}

TEST_F(InKernelProfilerTest, DummyDoesNothing) {
    DummyInKernelProfiler profiler(device);
    profiler.InKernelInitialize({"a"});
    profiler.Tic("a");
    profiler.Toc();
    profiler.InKernelFinalize();
    profiler.PrintProfilingResult(stream);
    EXPECT_EQ(log.Text(), "");
}

} // namespace
} // namespace orvane

/*
 * Runs kernels that time named sections with the device clock and checks the seconds summed over
 * all threads. A kernel either initialises with a list of names and brackets work with Tic and
 * Toc, or starts on a registered table and moves between stages with Switch; both end with
 * InKernelFinalize. Spin gives each section a known minimum length, so the checks hold on a loaded
 * machine. The sums are read raw from the result buffer, parsed from the printed log or taken with
 * TakeResults, and the last two start them again from 0.
 */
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
    // The unsigned difference stays right even if the clock wraps between the two readings.
    while (compute::device_clock() - start < spinTicks) {}
}

class InKernelProfilerTest : public ::testing::Test {
protected:
    // Copies all 256 slots without resetting them, so a later print still reports the same sums.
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
        // The getline inside the check also consumes the opening banner, so the loop below starts
        // at the first row.
        EXPECT_TRUE(std::getline(lines, line) && line == "=======PROFILER=======") << log.Text();
        // If the text runs out before the closing banner, the loop ends too and the check after it
        // fails.
        while (std::getline(lines, line) && line != "=======END=======") {
            std::istringstream fields(line);
            std::string name, colon;
            float value = -1;
            // The fields are split at white space, so this parser works only for section names
            // without spaces.
            fields >> name >> colon >> value;
            EXPECT_EQ(colon, ":") << line;
            rows.emplace_back(name, value);
        }
        EXPECT_EQ(line, "=======END=======");
        // The next call expects the opening banner on the first line, so the text just parsed has
        // to go.
        log.Clear();
        return rows;
    }

    // The stream is created from the device, so the device must be declared first.
    compute::Device device{"cpu", {}};
    compute::Stream stream = device.create_stream();
    test::LogCapture log;
};

TEST_F(InKernelProfilerTest, SumsSectionsOverThreadsInSlotOrderAndPrintsByName) {
    InKernelClockBasedProfiler profiler(device);
    EXPECT_GT(profiler.ClockRate(), 1e6);
    EXPECT_EQ(Results(profiler), std::vector<float>(256, 0.0f)) << "the result buffer starts zeroed";

    // The names are deliberately out of alphabetical order: slots follow this list, while the
    // printout is sorted by name.
    const std::vector<std::string> sections{"b", "a"};
    // The profiler is captured by reference and must outlive the shader; the section names are
    // copied.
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

    // The times add up over threads, so 64 threads of 20000 ticks make at least 1,280,000 ticks
    // for one interval. The factor 0.999 below leaves room for float rounding in the sums.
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
    // The reset clears the times but keeps the sections, so both names are printed again with 0.
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[0].second, 0.0f);
    EXPECT_EQ(again[1].second, 0.0f);
}

// An empty section list is valid: the kernel still initialises and finalises, and Printed checks
// that both banners appear with nothing between them.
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

// A kernel that walks a registered table stage by stage: every thread's
// stages tile the span between its first and last mark exactly, whatever the
// load (the same clock readings close one stage and open the next).
TEST_F(InKernelProfilerTest, SwitchedStagesTileTheThreadsTimeAndTakeResultsZeroes) {
    InKernelClockBasedProfiler profiler(device);
    const std::vector<std::string> names{"second", "first", "third"};
    const InKernelClockBasedProfiler::Sections &table = profiler.Register(names);
    // The same list must give back the same object and not an equal copy, because the kernel below
    // refers to the table by reference.
    EXPECT_EQ(&profiler.Register(names), &table) << "one table per list";
    constexpr uint threads = 48;
    compute::Buffer<uint64_t> spans = device.create_buffer<uint64_t>(threads);
    auto shader = device.compile<1>([&profiler, &table](BufferView<uint64_t> span) {
        // The clock is read before the profiler starts and again after it finalises, so the span
        // encloses everything the stages can record, and also the spin that no stage counts.
        const uint64_t start = compute::device_clock();
        profiler.InKernelStart(table);
        profiler.Switch(1);
        Spin();
        profiler.Switch(0);
        Spin();
        profiler.Switch(1); // a stage entered twice adds both intervals
        profiler.Switch(2);
        Spin();
        profiler.Switch(InKernelClockBasedProfiler::maxSections); // only closes
        Spin();                                                   // counted nowhere
        // Tic also takes a slot number. This empty interval goes to slot 0, "second", and adds
        // next to nothing.
        profiler.Tic(0u);
        profiler.Toc();
        profiler.InKernelFinalize();
        span.write(compute::dispatch_id().x, compute::device_clock() - start);
    });
    stream << shader(spans.view()).dispatch(threads) << compute::synchronize();
    std::vector<uint64_t> span(threads);
    stream << spans.copy_to(span.data()) << compute::synchronize();
    // The results are sums over threads, so the spans are added up in the same way before the two
    // are compared.
    double spanSeconds = 0.0;
    for (uint64_t s : span) spanSeconds += static_cast<double>(s) / profiler.ClockRate();

    const auto results = profiler.TakeResults(stream);
    ASSERT_EQ(results.size(), 3u);
    const double minimum = threads * spinTicks / profiler.ClockRate();
    // This is the order of registration; sorting by name would put "first" at the front.
    const char *order[] = {"second", "first", "third"};
    double sum = 0.0;
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(results[i].first, order[i]) << "slot order";
        EXPECT_GE(results[i].second, 0.999 * minimum) << order[i];
        sum += results[i].second;
    }
    // The three stages hold three spins plus the marks between them, and
    // never the spin after the close.
    EXPECT_LT(sum, spanSeconds - 0.999 * minimum);
    EXPECT_GE(sum, 0.999 * 3 * minimum);

    const auto again = profiler.TakeResults(stream);
    ASSERT_EQ(again.size(), 3u);
    for (const auto &[name, seconds] : again) EXPECT_EQ(seconds, 0.0) << name << ": taken results start again at 0";
}

// The dummy takes the same calls as the real profiler, here directly from the host without a
// kernel, and even the print leaves the log empty.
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

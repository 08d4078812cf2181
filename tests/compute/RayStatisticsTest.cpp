/*
 * Traces one ray at a one-box scene from several threads and checks the global ray counters, which
 * the test resets before and after because they are shared state.
 */
#include <orvane/compute/Accel.h>
#include <orvane/compute/Compute.h>
#include <orvane/compute/ProceduralPrimitive.h>
#include <orvane/compute/RayStatistics.h>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace orvane::compute;

// Every kind of trace is counted, on every thread, only while counting is on.
TEST(RayStatistics, CountsEveryTraceOfEveryThreadWhileOn) {
    Device device = Context{"."}.create_device("cpu");
    Stream stream = device.create_stream();
    const std::vector<AABB> host{AABB{{-1.0f, -1.0f, -1.0f}, {1.0f, 1.0f, 1.0f}}};
    Buffer<AABB> boxes = device.create_buffer<AABB>(host.size());
    stream << boxes.copy_from(host.data());
    ProceduralPrimitive box = device.create_procedural_primitive(boxes.view(), ProceduralKind::box);
    stream << box.build() << synchronize();
    Accel accel = device.create_accel();
    accel.emplace_back(box, make_float4x4(1.0f));
    stream << accel.build() << synchronize();
    // The ray starts at z = 5 heading down -z, so it meets the box's z = 1 face at distance 4,
    // well inside the 0 to 100 range.
    const Ray ray = make_ray(float3{0.0f, 0.0f, 5.0f}, float3{0.0f, 0.0f, -1.0f}, 0.0f, 100.0f);

    auto traceAll = [&] {
        (void)accel.trace_closest(ray);
        (void)accel.trace_any(ray);
        (void)accel.query_all(ray, 0xffu).trace();
        (void)accel.query_any(ray, 0xffu).trace();
    };

    reset_ray_counts();
    traceAll();
    EXPECT_EQ(ray_counts().total(), 0u) << "counting is off by default";

    set_ray_counting(true);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) threads.emplace_back(traceAll);
    // Joining before counting is switched off ensures that all four workers trace while it is
    // still on.
    for (auto &t : threads) t.join();
    traceAll();
    set_ray_counting(false);
    // Had this run been counted, each total below would be 12 instead of 10.
    traceAll();
    const RayCounts counts = ray_counts();
    EXPECT_EQ(counts.closest, 10u); // 5 threads x (trace_closest + query_all)
    EXPECT_EQ(counts.any, 10u);

    reset_ray_counts();
    EXPECT_EQ(ray_counts().total(), 0u);
}

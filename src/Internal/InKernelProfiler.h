#pragma once
// Measures inside kernels how many device-clock ticks every thread spends in
// named sections, sums them over all threads into a small device buffer and
// prints the sums through the logger.
//
// A kernel body calls, per thread:
//
//     profiler->InKernelInitialize(sections); // at the start; `sections` ideally captured
//     profiler->Tic("trace"); ... profiler->Toc();
//     profiler->InKernelFinalize();           // at the end: adds this thread's sums
//
// and after the dispatches the host calls PrintProfilingResult with the stream
// that ran them. Integrators hold a DummyInKernelProfiler, which does nothing.
//
// A kernel that splits its whole body into stages registers its section list
// on the host when it is built (Register) and then, per thread, starts on that
// table and moves from stage to stage by slot (Switch): one clock read and no
// name lookup a mark, so that the stages add up to the body's time.

#include <orvane/compute/Buffer.h>
#include <orvane/compute/Device.h>
#include <orvane/compute/Stream.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace orvane {

class InKernelProfiler {
public:
    explicit InKernelProfiler(compute::Device &device) {}
    virtual ~InKernelProfiler() = default;

    virtual void InKernelInitialize(const std::vector<std::string> &sections) = 0;
    virtual void Tic(const std::string &section) = 0;
    virtual void Toc() = 0;
    virtual void InKernelFinalize() = 0;
    virtual void PrintProfilingResult(compute::Stream &stream) = 0;
};

class DummyInKernelProfiler final : public InKernelProfiler {
public:
    explicit DummyInKernelProfiler(compute::Device &device) : InKernelProfiler(device) {}
    void InKernelInitialize(const std::vector<std::string> &) override {}
    void Tic(const std::string &) override {}
    void Toc() override {}
    void InKernelFinalize() override {}
    void PrintProfilingResult(compute::Stream &) override {}
};

// Uses the device clock (the time-stamp counter on this layer). Per-thread
// sums live in the calling thread's own state, so any number of kernel threads
// may profile at once; only InKernelFinalize touches shared memory, with atomic
// float additions. At most 256 sections; names must be distinct, Tic must name a
// registered section and Toc follow a Tic (a Tic of an unknown name is ignored).
class InKernelClockBasedProfiler final : public InKernelProfiler {
public:
    static constexpr uint32_t maxSections = 256;

    // Creates the zeroed result buffer and measures the clock rate (100 ms).
    explicit InKernelClockBasedProfiler(compute::Device &device);

    // Registers the sections of the kernel and starts this thread's sums at 0.
    // The first name gets slot 0, the next 1, and so on; a kernel with another
    // list renumbers the slots for every later print.
    void InKernelInitialize(const std::vector<std::string> &sections) override;
    void Tic(const std::string &section) override;
    void Toc() override;
    // Adds every section's seconds (ticks over the clock rate), in ascending name
    // order, to its slot of the result buffer.
    void InKernelFinalize() override;
    // Downloads and prints the sums of the latest sections in ascending name
    // order, then zeroes the buffer on the stream.
    void PrintProfilingResult(compute::Stream &stream) override;

    double ClockRate() const { return clockRate; }
    // The per-slot sums on the device, in seconds.
    const compute::Buffer<float> &ResultBuffer() const { return resultBuffer; }

    // The slot table of one section list.
    struct Sections {
        std::vector<std::string> source;                    // the list as registered
        std::vector<std::string> names;                     // registration order: slot = index
        std::vector<std::pair<std::string, uint32_t>> byName; // ascending name order
        uint32_t SlotOf(const std::string &name) const;     // maxSections when absent
    };

    // Host, when a kernel is built: the table of `sections` (made once per
    // list, never changed or freed while the profiler lives), which becomes the
    // latest, the one that prints.
    const Sections &Register(const std::vector<std::string> &sections);
    // Kernel: starts this thread's sums at 0 on a registered table, without the
    // comparison of the list that InKernelInitialize makes.
    void InKernelStart(const Sections &table);
    // Kernel: opens the section of `slot` (an index of the table's names).
    void Tic(uint32_t slot);
    // Kernel: closes the open section, if any, and opens the one of `slot` at
    // the same clock reading, so that consecutive sections tile the time; a
    // slot past the table only closes.
    void Switch(uint32_t slot);
    // Host: downloads the sums of the latest table as (name, seconds) in slot
    // order, then zeroes them, as a print does.
    std::vector<std::pair<std::string, double>> TakeResults(compute::Stream &stream);

private:
    compute::Command ZeroResults() const;

    compute::Buffer<float> resultBuffer;
    std::array<float, maxSections> hostCopy{};
    double clockRate = 0.0;

    // Every section list registered so far (a kernel that is recorded again
    // finds its own), and the latest one, which prints. Tables never change once
    // made, so kernel threads use them without a lock.
    const uint64_t id; // tells this profiler's per-thread state from another's
    std::mutex sectionsMutex;
    std::vector<std::unique_ptr<const Sections>> tables;
    std::atomic<const Sections *> latest{nullptr};
};

// The time-stamp counter's rate in counts per second, measured over 100 ms
// against the steady clock.
double getCpuFrequencyHz();

} // namespace orvane

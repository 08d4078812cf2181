/*
 * Times named sections of kernel code: each kernel thread sums clock ticks in thread-local state,
 * and InKernelFinalize adds them as seconds to a result buffer the threads share. A thread must
 * first start on a slot table through InKernelInitialize or InKernelStart; Tic, Toc, Switch and
 * InKernelFinalize do nothing while its state belongs to another profiler or to none. The host
 * reads the sums with PrintProfilingResult or TakeResults, which name the slots from the latest
 * registered table and then queue a zero fill.
 */
#include "Internal/InKernelProfiler.h"

#include "Internal/Logger.h"

#include <orvane/compute/Kernel.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace orvane {

namespace {

// One kernel thread's sums. A kernel thread's body runs start to end on one OS
// thread, so thread-local state is that thread's kernel-local variables.
struct ThreadSums {
    uint64_t owner = 0; // id of the profiler whose kernel this thread runs; 0 none
    const InKernelClockBasedProfiler::Sections *sections = nullptr;
    std::array<compute::ulong2, InKernelClockBasedProfiler::maxSections> ticks{}; // x: sum, y: latest Tic
    uint32_t current = InKernelClockBasedProfiler::maxSections;                    // none open
};
thread_local ThreadSums threadSums;

// Starts at 1 so that owner 0 of a fresh ThreadSums matches no profiler. Unlike an address, a
// counter does not give a new profiler the identity of a destroyed one, whose table pointer a
// thread may still hold.
std::atomic<uint64_t> nextProfilerId{1};

// Slots number the distinct names by first appearance: {b, a, b} gives b slot 0 and a slot 1,
// while source keeps all three entries because Register compares whole lists.
std::unique_ptr<const InKernelClockBasedProfiler::Sections> MakeSections(const std::vector<std::string> &names) {
    auto table = std::make_unique<InKernelClockBasedProfiler::Sections>();
    table->source = names;
    for (const auto &name : names) {
        if (table->names.size() == InKernelClockBasedProfiler::maxSections) break;
        if (std::find(table->names.begin(), table->names.end(), name) != table->names.end()) continue;
        table->byName.emplace_back(name, static_cast<uint32_t>(table->names.size()));
        table->names.push_back(name);
    }
    std::sort(table->byName.begin(), table->byName.end());
    return table;
}

} // namespace

uint32_t InKernelClockBasedProfiler::Sections::SlotOf(const std::string &name) const {
    const auto it = std::lower_bound(byName.begin(), byName.end(), name,
                                     [](const auto &entry, const std::string &n) { return entry.first < n; });
    return it != byName.end() && it->first == name ? it->second : maxSections;
}

double getCpuFrequencyHz() {
    const uint64_t c0 = compute::device_clock();
    const auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const uint64_t c1 = compute::device_clock();
    const auto t1 = std::chrono::steady_clock::now();
    // Divides by the time that really passed, since the sleep may overrun: 330,000,000 ticks in
    // 0.11 s give 3e9 per second.
    const double seconds = std::chrono::duration<double, std::nano>(t1 - t0).count() / 1e9;
    return static_cast<double>(c1 - c0) / seconds;
}

InKernelClockBasedProfiler::InKernelClockBasedProfiler(compute::Device &device)
    : InKernelProfiler(device), resultBuffer(device.create_buffer<float>(maxSections)),
      clockRate(getCpuFrequencyHz()), id(nextProfilerId++) {
    // Every slot must start at 0: the first print would otherwise show whatever
    // the memory held.
    compute::Stream stream = device.create_stream();
    stream << ZeroResults() << compute::synchronize();
}

compute::Command InKernelClockBasedProfiler::ZeroResults() const {
    // Stands in for the shared zero-fill kernel (SharedKernels::ZeroOut) until
    // the shared kernels exist; any command that clears the 256 words will do.
    static const std::array<float, maxSections> zeros{};
    // The array is read when the command runs, after this function has returned, hence its static
    // storage.
    return resultBuffer.copy_from(zeros.data());
}

const InKernelClockBasedProfiler::Sections &InKernelClockBasedProfiler::Register(const std::vector<std::string> &names) {
    std::lock_guard lock{sectionsMutex};
    const auto known = std::find_if(tables.begin(), tables.end(), [&](const auto &t) { return t->source == names; });
    // Growing the vector moves the pointers but not the tables, so references handed out earlier
    // stay valid.
    const Sections *table = known != tables.end() ? known->get() : tables.emplace_back(MakeSections(names)).get();
    // Release pairs with the acquire loads: a thread that sees this pointer without the lock also
    // sees the finished table.
    latest.store(table, std::memory_order_release);
    return *table;
}

void InKernelClockBasedProfiler::InKernelInitialize(const std::vector<std::string> &names) {
    // Steady state: every thread of a kernel passes the list that is already the
    // latest and takes no lock.
    const Sections *table = latest.load(std::memory_order_acquire);
    if (!table || table->source != names) table = &Register(names);
    InKernelStart(*table);
}

void InKernelClockBasedProfiler::InKernelStart(const Sections &table) {
    ThreadSums &t = threadSums;
    t.owner = id;
    t.sections = &table;
    std::fill_n(t.ticks.begin(), table.names.size(), compute::ulong2{0, 0});
    t.current = maxSections;
}

void InKernelClockBasedProfiler::Tic(uint32_t slot) {
    ThreadSums &t = threadSums;
    // The owner test comes first because sections is null until a thread has started on a table.
    if (t.owner != id || slot >= t.sections->names.size()) return;
    t.current = slot;
    t.ticks[slot].y = compute::device_clock();
}

// With two sections, Switch(0) at tick 100, Switch(1) at 250 and Switch(2) at 400 add 150 ticks to
// each slot and leave none open. Tic, by contrast, drops the time of a section still open.
void InKernelClockBasedProfiler::Switch(uint32_t slot) {
    ThreadSums &t = threadSums;
    if (t.owner != id) return;
    const uint64_t now = compute::device_clock();
    if (t.current < maxSections) t.ticks[t.current].x += now - t.ticks[t.current].y;
    t.current = slot < t.sections->names.size() ? slot : maxSections;
    if (t.current < maxSections) t.ticks[t.current].y = now;
}

void InKernelClockBasedProfiler::Tic(const std::string &section) {
    ThreadSums &t = threadSums;
    if (t.owner != id) return;
    t.current = t.sections->SlotOf(section);
    // The clock is read after the name search, so the lookup is not charged to the section being
    // opened.
    if (t.current < maxSections) t.ticks[t.current].y = compute::device_clock();
}

void InKernelClockBasedProfiler::Toc() {
    ThreadSums &t = threadSums;
    if (t.owner != id || t.current >= maxSections) return;
    compute::ulong2 &s = t.ticks[t.current];
    s.x += compute::device_clock() - s.y;
    t.current = maxSections;
}

// A section still open is not counted, so close it first. The thread's sums are not cleared here:
// a second call without a new start adds them again.
void InKernelClockBasedProfiler::InKernelFinalize() {
    ThreadSums &t = threadSums;
    if (t.owner != id) return;
    for (const auto &[name, slot] : t.sections->byName) {
        const float seconds = static_cast<float>(static_cast<double>(t.ticks[slot].x) / clockRate);
        resultBuffer.atomic(slot).fetch_add(seconds);
    }
}

std::vector<std::pair<std::string, double>> InKernelClockBasedProfiler::TakeResults(compute::Stream &stream) {
    stream << resultBuffer.copy_to(hostCopy.data()) << compute::synchronize();
    std::vector<std::pair<std::string, double>> results;
    if (const Sections *table = latest.load(std::memory_order_acquire))
        for (size_t slot = 0; slot < table->names.size(); ++slot)
            results.emplace_back(table->names[slot], static_cast<double>(hostCopy[slot]));
    // Only queued, not waited for; work put on the same stream later finds the slots at 0.
    stream << ZeroResults();
    return results;
}

void InKernelClockBasedProfiler::PrintProfilingResult(compute::Stream &stream) {
    stream << resultBuffer.copy_to(hostCopy.data()) << compute::synchronize();
    const Sections *table = latest.load(std::memory_order_acquire);
    logger::message("=======PROFILER=======");
    if (table)
        for (const auto &[name, slot] : table->byName) logger::message("\t{}\t:\t{}\t", name, hostCopy[slot]);
    logger::message("=======END=======");
    stream << ZeroResults();
}

} // namespace orvane

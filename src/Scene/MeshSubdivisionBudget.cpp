// How much memory uniform subdivision of a mesh and the use of the refined
// mesh take, and the budget that bounds them. A subdivision level of a few
// kilobytes of scene file can ask for refinement into many gigabytes (each
// level multiplies the faces by about four), so refinement estimates its peak
// before it starts and lowers the level to what the budget allows; the
// user's share (the device build's buffers and acceleration structure, which
// outweigh the refinement itself) is part of that peak.

#include "Scene/Mesh.h"

#include "Internal/Logger.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <optional>
#include <string>

#include <unistd.h>

namespace orvane {

namespace {

constexpr int kMaxRefinementLevel = Mesh::kMaxSubdivisionLevel;

// Component counts of one refinement level. The base mesh's edge count is not
// known without building its topology; its corner count bounds it (every edge
// borders at least one face corner), so the estimate starts from that.
struct LevelCounts {
    double vertices, edges, faces, corners;
};

// Every face of c corners becomes c quads around a new centre vertex, with c
// new inner edges; every edge splits in two at a new vertex.
LevelCounts NextLevel(const LevelCounts &l) {
    return {l.vertices + l.edges + l.faces, 2.0 * l.edges + l.corners, l.corners, 4.0 * l.corners};
}

// Bytes OpenSubdiv's refiner keeps per component of one level, with the
// refinement tables that led to it (measured on OpenSubdiv 3.5 and rounded
// up): incidence lists, sharpness values and tags of vertices, edges and
// faces, and the refiner's own objects.
constexpr double kTopologyPerVertex = 20.0;
constexpr double kTopologyPerEdge = 16.0;
constexpr double kTopologyPerFace = 12.0;
constexpr double kTopologyPerCorner = 16.0;
constexpr double kRefinerBytes = 16384.0;
constexpr double kLevelBytes = 4096.0;
// The face-varying channel of a second refiner, per corner of a level (a
// level holds at most one value per corner): value indices, sibling tables and
// value tags.
constexpr double kChannelPerCorner = 8.0;

double TopologyBytes(const LevelCounts &l) {
    return kLevelBytes + kTopologyPerVertex * l.vertices + kTopologyPerEdge * l.edges + kTopologyPerFace * l.faces +
           kTopologyPerCorner * l.corners;
}

uint64_t ToBytes(double bytes) {
    constexpr double kMax = static_cast<double>(std::numeric_limits<uint64_t>::max());
    return bytes >= kMax ? std::numeric_limits<uint64_t>::max() : static_cast<uint64_t>(bytes);
}

constexpr const char *kBudgetVariable = "ORVANE_SUBDIVISION_BUDGET_BYTES";

// A quarter of the physical memory, so that one mesh cannot take the machine.
uint64_t PhysicalMemoryShare() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0) return uint64_t{4} << 30; // unknown: assume 16 GiB of memory
    return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize) / 4;
}

// The environment is read at every query, so that a host (or a test) can
// change it between renders; a value is parsed, and a bad one reported, once.
uint64_t DefaultBudget() {
    static std::mutex mutex;
    static std::optional<std::string> lastText;
    static uint64_t lastBudget = 0;
    const char *variable = std::getenv(kBudgetVariable);
    const std::string text = variable ? variable : "";
    std::lock_guard lock{mutex};
    if (lastText && *lastText == text) return lastBudget;

    uint64_t budget = 0;
    if (!text.empty()) {
        errno = 0;
        char *end = nullptr;
        const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
        if (errno == 0 && end && *end == '\0' && value > 0 && text[0] >= '0' && text[0] <= '9')
            budget = static_cast<uint64_t>(value);
    }
    if (budget == 0) {
        budget = PhysicalMemoryShare();
        if (!text.empty())
            logger::warning("{}: '{}' is not a positive byte count; the subdivision budget is {} bytes, a quarter "
                            "of the physical memory",
                            kBudgetVariable, text, budget);
    }
    lastText = text;
    lastBudget = budget;
    return budget;
}

std::atomic<uint64_t> budgetOverride{0};

} // namespace

uint64_t Mesh::EstimateSubdivisionBytes(int level, const RefinedUseCost &use) const noexcept {
    if (level <= 0) return 0;
    level = std::min(level, kMaxRefinementLevel);
    double corners = 0.0;
    for (uint32_t c : faceVertexCounts) corners += c;

    LevelCounts l{static_cast<double>(vertices.size()), corners, static_cast<double>(faceVertexCounts.size()),
                  corners};
    double topology = kRefinerBytes + TopologyBytes(l);
    double channel = kChannelPerCorner * l.corners;
    double vertexTotal = l.vertices, valueTotal = l.corners;
    for (int k = 1; k <= level; ++k) {
        l = NextLevel(l);
        topology += TopologyBytes(l);
        channel += kChannelPerCorner * l.corners;
        vertexTotal += l.vertices;
        valueTotal += l.corners;
    }

    // Positions: the refined vertices, face counts and indices stay; the
    // interpolation buffer over every level is temporary.
    double kept = 16.0 * l.vertices + 4.0 * l.faces + 4.0 * l.corners;
    double temporary = 16.0 * vertexTotal;
    // Primvars are refined one after another: what they become stays, the
    // buffers (and the second refiner of a face-varying one) go.
    for (const auto &[name, primvar] : primvars) {
        if (name == "normal") continue;
        const double size = static_cast<double>(primvar.ElementSize());
        if (size == 0.0) continue;
        const bool interpolated = primvar.dataType != PrimvarDataType::UInt;
        switch (primvar.varyingType) {
        case PrimvarVaryingType::Uniform: kept += size * l.faces; break;
        case PrimvarVaryingType::PerVertex:
            if (!interpolated) break;
            kept += size * l.vertices;
            temporary = std::max(temporary, size * vertexTotal);
            break;
        case PrimvarVaryingType::FaceVarying:
            if (!interpolated) break;
            kept += size * l.corners;
            temporary = std::max(temporary, topology + channel + size * valueTotal);
            break;
        default: break;
        }
    }
    // The refiner and the buffers are gone when the refined mesh is used; what
    // stays is the refined mesh and what its user holds for it.
    const double refining = topology + kept + temporary;
    const double inUse = kept + use.perVertex * l.vertices + use.perFace * l.faces;
    return ToBytes(std::max(refining, inUse));
}

uint64_t Mesh::SubdivisionBudget() {
    const uint64_t set = budgetOverride.load(std::memory_order_relaxed);
    return set != 0 ? set : DefaultBudget();
}

void Mesh::SetSubdivisionBudget(uint64_t bytes) noexcept { budgetOverride.store(bytes, std::memory_order_relaxed); }

} // namespace orvane

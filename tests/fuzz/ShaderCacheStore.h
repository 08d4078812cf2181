#pragma once
// The shader cache the ShaderCache fuzz target and its seed writer both
// open: a store in a folder of their own (named by "renderer.ini" there) and
// the record the kernel layer writes for one kernel.

#include "Internal/Utility/FileUtils.h"
#include "RenderCore/Internal/ShaderCache/OrvaneLCIO.h"

#include <orvane/compute/Device.h>
#include <orvane/compute/Kernel.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace orvane::fuzz {

inline constexpr const char *kRecordedKernel = "fuzz_kernel";

// What the recorded kernel captured: the record hashes its bytes.
struct RecordedCapture {
    float scale = 0.5f;
    int steps = 16;
};

struct ShaderCacheStore {
    explicit ShaderCacheStore(const std::filesystem::path &folder) : context{folder / "runtime"} {
        std::filesystem::create_directories(folder / "runtime");
        std::ofstream(folder / "renderer.ini") << "CacheDir=" << (folder / "cache").string()
                                               << "\nDataDir=" << (folder / "data").string() << "\n";
        utility::OverrideLibraryDirectory(folder.string());
        cache.emplace(context);
        utility::OverrideLibraryDirectory("");
    }

    // Records the kernel as the kernel layer does after compiling it.
    void RecordKernel() {
        compute::ShaderOption option;
        option.name = kRecordedKernel;
        const RecordedCapture capture;
        compute::internal::record_compiled_kernel(&*cache, option, "orvane::fuzz::RecordedKernel", &capture,
                                                sizeof capture, true);
    }

    compute::Context context;
    std::optional<io::OrvaneLCIO> cache;
};

} // namespace orvane::fuzz

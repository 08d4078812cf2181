// Files per second of the scene's parallel texture loading: 64 small PNG
// files (256 x 256 RGBA) written to a private temporary folder are registered
// with a new scene and waited for, with the process texture cache flushed
// before every round so each round decodes every file. "decode" runs without
// a texture device (level 0 only); "mips" gives loading a CPU texture device,
// so every texture also builds its mip chain there (serialized on the
// device, as on a GPU).

#include "Internal/Logger.h"
#include "Internal/Utility/FileUtils.h"
#include "Scene/Textures/TextureCompression.h"
#include "Scene/Scene.h"

#include <orvane/compute/Device.h>
#include <orvane/compute/Stream.h>

#include <pixkit/Image.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

using namespace orvane;

namespace {

constexpr int kFiles = 64;
constexpr uint32_t kSide = 256;

struct Files {
    Files() {
        std::string pattern = (utility::GetTempSubdirectory("bench") / "scene-textures-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        folder = pattern;
        image::RawImageData image;
        image.width = image.height = kSide;
        image.fileChannels = 4;
        image.pixels.resize(size_t{kSide} * kSide * 4u);
        for (int f = 0; f < kFiles; ++f) {
            for (size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = static_cast<uint8_t>(i * 31u + f * 17u);
            paths.push_back((folder / ("tex" + std::to_string(f) + ".png")).string());
            if (!image::SaveImage(paths.back(), image, 4u, 1u)) throw std::runtime_error("cannot write " + paths.back());
        }
    }
    ~Files() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    std::filesystem::path folder;
    std::vector<std::string> paths;
};

Files &TheFiles() {
    static Files files;
    return files;
}

void LoadAll(benchmark::State &state) {
    const Files &files = TheFiles();
    for (auto _ : state) {
        Scene::FlushAssets();
        Scene scene("bench", false);
        for (const std::string &path : files.paths) scene.LoadTexture(path, Scene::TEXTURE_PURPOSE_SURFACE);
        scene.FinishLoading();
        benchmark::DoNotOptimize(scene.GetTexture(files.paths.back()));
    }
    state.SetItemsProcessed(state.iterations() * kFiles);
    state.counters["files_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kFiles), benchmark::Counter::kIsRate);
}

void BM_SceneTextures_Decode(benchmark::State &state) {
    compression::SetDevice(nullptr, nullptr);
    LoadAll(state);
}

void BM_SceneTextures_Mips(benchmark::State &state) {
    static compute::Device device = compute::Context{"."}.create_device("cpu");
    static compute::Stream stream = device.create_stream();
    compression::SetDevice(&device, &stream);
    LoadAll(state);
    compression::SetDevice(nullptr, nullptr);
}

} // namespace

BENCHMARK(BM_SceneTextures_Decode)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SceneTextures_Mips)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv) {
    // Two trace lines per file on standard error and a warning per texture
    // without a device would drown the report.
    std::freopen("/dev/null", "w", stderr);
    logger::set_log_level(2);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

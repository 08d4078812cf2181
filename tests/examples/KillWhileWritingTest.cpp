// Every file the system writes survives its writer being killed (SIGKILL)
// at any point of the write: the texture cache, the shader cache (its store
// and its bytecode files), an EXR export, a saved scene file and a material's
// bake file. A child
// process (this program again, told by the environment which writer to run)
// rewrites the file over and over, alternating two contents; it is killed
// at many different moments after its first complete write. Afterwards the
// file must read back as one of the two whole contents, or be missing:
// never a half file taken as whole, never a crash of the reader. What the
// killed writer left under the file's temporary name must not stay: the
// next open of a cache removes it, the next write of an output takes it
// over.

#include "Internal/Support/TempFolder.h"

#include "CornellBoxScene.h"
#include "Integrator/Internal/MaterialHandler/NeuralMaterialBakeFile.h"
#include "RenderCore/Internal/ShaderCache/OrvaneLCIO.h"
#include "Scene/Textures/Texture.h"
#include "Scene/Textures/TextureCompression.h"
#include "Support/PathBudget.h"

#include <orvane/compute/Compute.h>
#include <pixkit/Exr.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace orvane {
namespace {

namespace fs = std::filesystem;

constexpr const char *kWriterVariable = "ORVANE_KILL_TEST_WRITER";
constexpr const char *kFolderVariable = "ORVANE_KILL_TEST_FOLDER";
constexpr const char *kReadyVariable = "ORVANE_KILL_TEST_READY_FD";
constexpr int kKills = 12;

std::optional<std::string> ReadFile(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::span<const std::byte> Bytes(const std::string &text) {
    return {reinterpret_cast<const std::byte *>(text.data()), text.size()};
}

// A writer: sets itself up in `folder`, writes content 0 or 1 to its file,
// and reads what the next run would find (nothing when the file is missing).
// `file` is the file it writes through a temporary name (none for a store
// record, which the store's transactions keep whole); `cache` says that the
// reader's open cleans up after a killed writer, else the next write does.
struct Writer {
    const char *name;
    std::function<void(const fs::path &folder, int which)> write;
    std::function<std::optional<std::string>(const fs::path &folder)> read;
    const char *file = nullptr;
    bool cache = false;
};

// Files beside `file` in `folder` that are another version of it, whatever
// their writer called them: a name that holds the file's whole name, or its
// stem and its extension.
std::vector<std::string> Temporaries(const fs::path &folder, const fs::path &file) {
    const std::string whole = file.filename().string(), stem = file.stem().string(), extension = file.extension().string();
    std::vector<std::string> found;
    for (const fs::directory_entry &entry : fs::directory_iterator(folder / file.parent_path())) {
        const std::string name = entry.path().filename().string();
        if (name != whole && (name.find(whole) != std::string::npos ||
                              (name.find(stem) != std::string::npos && name.ends_with(extension))))
            found.push_back(name);
    }
    return found;
}

// ---- texture cache ----
struct TextureDevice {
    compute::Device device = compute::Context{"."}.create_device("cpu");
    compute::Stream stream = device.create_stream();
    TextureDevice() { compression::SetDevice(&device, &stream); }
    ~TextureDevice() { compression::ResetDevice(&device); }
};

std::unique_ptr<Texture> PatternTexture(int which) {
    constexpr uint32_t side = 256;
    std::vector<uint8_t> rgba(size_t{side} * side * 4);
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<uint8_t>((i * (which ? 7 : 13)) ^ (i >> 9));
    return Texture::CreateFromData("pattern", rgba.data(), rgba.size(), side, side, 0, TEXTURE_TYPE_RGBA8, true);
}

void WriteTextureCache(const fs::path &folder, int which) {
    static TextureDevice device;
    static std::unique_ptr<Texture> textures[2];
    const fs::path source = folder / "source.png";
    if (!fs::exists(source)) std::ofstream(source) << "the source image";
    if (!textures[which]) textures[which] = PatternTexture(which); // compressed by its first save
    Texture::SaveCompressionFile(source.string(), *textures[which], (folder / "source.kstx").string());
}

std::optional<std::string> ReadTextureCache(const fs::path &folder) {
    auto texture = Texture::LoadCompressionFile((folder / "source.png").string(), (folder / "source.kstx").string());
    if (!texture) return std::nullopt;
    return std::string(texture->data.begin(), texture->data.end());
}

// ---- shader cache: a store record and a bytecode file ----
void WriteIni(const fs::path &folder) {
    if (fs::exists(folder / "renderer.ini")) return;
    std::ofstream(folder / "renderer.ini") << "CacheDir=" << (folder / "cache").string() << "\nDataDir="
                                           << (folder / "data").string() << "\n";
}

std::string ShaderContent(int which) { return std::string(size_t{1} << 20, which ? 'b' : 'a') + "end"; }

// Opened per write: a store is open once per process, and the reading side
// opens it again.
struct ShaderCache {
    explicit ShaderCache(const fs::path &folder) : context{folder / "runtime"} {
        WriteIni(folder);
        utility::OverrideLibraryDirectory(folder.string());
        cache.emplace(context);
        utility::OverrideLibraryDirectory("");
    }
    compute::Context context;
    std::optional<io::OrvaneLCIO> cache;
};

std::optional<std::string> Read(std::unique_ptr<compute::BinaryStream> stream) {
    if (!stream) return std::nullopt;
    compute::BinaryBlob blob = stream->read(stream->length());
    return std::string(reinterpret_cast<const char *>(blob.data()), blob.size());
}

void WriteShaderRecord(const fs::path &folder, int which) {
    ShaderCache shaders{folder};
    ASSERT_FALSE(shaders.cache->write_shader_cache("kernel", Bytes(ShaderContent(which))).empty());
}

std::optional<std::string> ReadShaderRecord(const fs::path &folder) {
    ShaderCache shaders{folder};
    return Read(shaders.cache->read_shader_cache("kernel"));
}

void WriteShaderBytecode(const fs::path &folder, int which) {
    ShaderCache shaders{folder};
    ASSERT_FALSE(shaders.cache->write_shader_bytecode((folder / "kernel.bin").string(), Bytes(ShaderContent(which))).empty());
}

std::optional<std::string> ReadShaderBytecode(const fs::path &folder) {
    ShaderCache shaders{folder};
    return Read(shaders.cache->read_shader_bytecode((folder / "kernel.bin").string()));
}

// ---- EXR export ----
void WriteExr(const fs::path &folder, int which) {
    constexpr int side = 256;
    std::vector<float> beauty(size_t{side} * side * 4), depth(beauty.size());
    for (size_t i = 0; i < beauty.size(); ++i) {
        beauty[i] = static_cast<float>((i * (which ? 3 : 5)) % 1001) * 0.01f;
        depth[i] = static_cast<float>(i % 977);
    }
    const std::vector<image::ExrExportPlane> planes = {
        {"beauty", side, side, beauty.data(), 4, image::EXR_PIXEL_FLOAT},
        {"depth", side, side, depth.data(), 1, image::EXR_PIXEL_FLOAT}};
    const std::string key = "orvane/frame", value = std::to_string(which);
    ASSERT_TRUE(image::SaveMultiPartExr((folder / "frame.exr").string(), planes, image::EXR_COMPRESSION_ZIP, &key,
                                        &value, 1));
}

std::optional<std::string> ReadExr(const fs::path &folder) { return ReadFile(folder / "frame.exr"); }

// ---- scene save ----
void WriteScene(const fs::path &folder, int which) {
    examples::WriteCornellBoxScene(ORVANE_CORNELL_JSON, (folder / "scene.kss").string());
    (void)which; // one description; every save replaces the file all the same
}

std::optional<std::string> ReadScene(const fs::path &folder) { return ReadFile(folder / "scene.kss"); }

// ---- bake file ----
// 10 MB of samples, different in every field between the two contents; made
// once per content, so that the kills fall into the writes.
const bake::BakeFile &BakeContent(int which) {
    static bake::BakeFile files[2];
    bake::BakeFile &file = files[which];
    if (file.samples.empty()) {
        file.materialHash = 7;
        file.samples.resize(60000);
        for (size_t i = 0; i < file.samples.size(); ++i) {
            const float v = static_cast<float>(i) * (which ? 0.5f : 0.25f);
            file.samples[i].position = compute::float3{v, v + 1.0f, v + 2.0f};
            file.samples[i].parameters.baseColor = compute::float3{v, 0.0f, 1.0f};
        }
    }
    return file;
}

void WriteBakeFile(const fs::path &folder, int which) {
    std::string error;
    ASSERT_TRUE(bake::WriteBakeFile((folder / "mat_7.ksmat").string(), BakeContent(which), error)) << error;
}

// The raw file, when the reader takes it as whole.
std::optional<std::string> ReadBakeFile(const fs::path &folder) {
    bake::BakeFile file;
    std::string error;
    if (!bake::ReadBakeFile((folder / "mat_7.ksmat").string(), file, error)) return std::nullopt;
    return ReadFile(folder / "mat_7.ksmat");
}

const std::vector<Writer> &Writers() {
    static const std::vector<Writer> writers = {
        {"texture_cache", WriteTextureCache, ReadTextureCache, "source.kstx", true},
        {"shader_cache_record", WriteShaderRecord, ReadShaderRecord},
        {"shader_bytecode_file", WriteShaderBytecode, ReadShaderBytecode, "kernel.bin", true},
        {"exr_export", WriteExr, ReadExr, "frame.exr", false},
        {"scene_save", WriteScene, ReadScene, "scene.kss", false},
        {"bake_file", WriteBakeFile, ReadBakeFile, "mat_7.ksmat", false},
    };
    return writers;
}

// The child: rewrites the file until killed, telling the parent once the
// first write is complete.
[[noreturn]] void RunWriterForever(const Writer &writer, const fs::path &folder, int readyFd) {
    writer.write(folder, 0);
    const char ready = 'r';
    if (::write(readyFd, &ready, 1) != 1) std::_Exit(3);
    ::close(readyFd);
    for (int which = 1;; which ^= 1) writer.write(folder, which);
}

pid_t SpawnWriter(const Writer &writer, const fs::path &folder, int readyFd) {
    std::vector<std::string> env;
    for (char **e = environ; *e; ++e) env.emplace_back(*e);
    env.push_back(std::string(kWriterVariable) + "=" + writer.name);
    env.push_back(std::string(kFolderVariable) + "=" + folder.string());
    env.push_back(std::string(kReadyVariable) + "=" + std::to_string(readyFd));
    std::vector<char *> envp;
    for (std::string &e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string self = fs::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=KillWhileWriting.*";
    char *argv[] = {self.data(), filter.data(), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return -1;
    return pid;
}

TEST(KillWhileWriting, EveryWrittenFileIsWholeOrMissing) {
    if (const char *name = std::getenv(kWriterVariable)) {
        for (const Writer &writer : Writers())
            if (writer.name == std::string(name))
                RunWriterForever(writer, std::getenv(kFolderVariable), std::atoi(std::getenv(kReadyVariable)));
        std::_Exit(4);
    }

    for (const Writer &writer : Writers()) {
        SCOPED_TRACE(writer.name);
        // The two whole contents, written in this process; how long one
        // write takes spreads the kills over the write.
        test::TempFolder reference;
        std::optional<std::string> whole[2];
        const auto start = std::chrono::steady_clock::now();
        writer.write(reference.path, 0);
        const auto duration = std::chrono::steady_clock::now() - start;
        whole[0] = writer.read(reference.path);
        writer.write(reference.path, 1);
        whole[1] = writer.read(reference.path);
        ASSERT_TRUE(whole[0] && whole[1]);

        test::TempFolder folder;
        int outcomes[3] = {}; // missing, content 0, content 1
        int leftovers = 0;    // kills that left a temporary file
        // Where every instruction is checked (the path divisor), a third of
        // the kills, still spread over the whole write: the property is the
        // checked build's to prove at every kill, the sanitizer's to watch
        // the writers' memory.
        const int kills = test::PathDivisor() > 1 ? kKills / 3 : kKills;
        for (int kill = 0; kill < kills; ++kill) {
            int ready[2];
            ASSERT_EQ(::pipe(ready), 0);
            const pid_t child = SpawnWriter(writer, folder.path, ready[1]);
            ::close(ready[1]);
            ASSERT_GT(child, 0);
            char byte = 0;
            const bool started = ::read(ready[0], &byte, 1) == 1;
            ::close(ready[0]);
            if (started) std::this_thread::sleep_for(duration * 2 * kill / kills);
            ::kill(child, SIGKILL);
            int status = 0;
            ::waitpid(child, &status, 0);
            ASSERT_TRUE(started) << "the writer ended before its first write (status " << status << ")";
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer failed (status " << status << ")";

            leftovers += writer.file && !Temporaries(folder.path, writer.file).empty();
            const std::optional<std::string> found = writer.read(folder.path);
            if (!found) {
                ++outcomes[0];
            } else {
                const bool isWhole = *found == *whole[0] || *found == *whole[1];
                EXPECT_TRUE(isWhole) << "kill " << kill << ": a file of " << found->size() << " bytes that is neither content";
                ++outcomes[*found == *whole[0] ? 1 : 2];
            }
            if (!writer.file) continue;
            if (!writer.cache) {
                writer.write(folder.path, 0); // the output written again
                EXPECT_EQ(writer.read(folder.path), whole[0]) << "kill " << kill;
            }
            EXPECT_EQ(Temporaries(folder.path, writer.file), std::vector<std::string>{})
                << "kill " << kill << ": stayed after the next " << (writer.cache ? "open" : "write");
        }
        // The last complete write is always there: never missing after the first.
        EXPECT_EQ(outcomes[0], 0);
        std::printf("%s: one write %.1f ms; %d kills found content 0, %d content 1; %d left a temporary file\n",
                    writer.name, std::chrono::duration<double, std::milli>(duration).count(), outcomes[1], outcomes[2],
                    leftovers);
    }
}

} // namespace
} // namespace orvane

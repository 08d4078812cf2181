// Writes the fuzz targets' seed corpora with the core's own writers where the
// core writes the format (scene files and their zstd frames, texture caches,
// weight files, shader-cache records, images through the image layer), and
// with the test helpers, the format's own library or a few lines of text
// where the files come from other tools (settings files, IES profiles, Cube
// LUTs, splat PLY files, scene archives, Ptex files, tiled and many-channel
// EXR files, VDB files).
//
// Every run makes the same bytes: the files state a fixed time and fixed ids
// where their writers would state the time of writing or a random id.
//   orvane_fuzz_seeds <tests/fuzz/seeds>
//       writes each seed whose bytes differ from the file there (a run that
//       changes nothing leaves the folder and its files' times alone);
//   orvane_fuzz_seeds --check <tests/fuzz/seeds>
//       writes nothing: names each seed that the folder lacks or holds with
//       other bytes, and exits 1 if there is any (the test fuzz.seeds.current).
// Only the seeds this build writes are compared (a build without USD makes
// no package); the hand-written seeds beside them are not its business.
#include "Scene/Files/PlySupport.h"
#include "Scene/Files/SceneDescriptionTestScene.h"
#include "fuzz/ShaderCacheStore.h"
#include "Internal/Support/TempFolder.h"

#include "PtexTestWriter.h"
#include "SceneArchives.h"

#include "Integrator/Internal/MaterialHandler/NeuralMaterialBakeFile.h"
#include "Integrator/Internal/MaterialHandler/NeuralMaterialDecoder.h"
#include "RenderCore/Internal/Remote/RemoteFrame.h"
#include "Scene/Files/Zip.h"
#include "Scene/Textures/Texture.h"
#include "Scene/Textures/TextureCompression.h"

#include "common/GeneratedFile.h"

#include <orvane/compute/Compute.h>

#include <pixkit/Error.h>
#include <pixkit/Image.h>

#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfOutputFile.h>
#include <OpenEXR/ImfTiledRgbaFile.h>
#include <nanovdb/util/GridBuilder.h>
#include <openvdb/openvdb.h>
#ifdef ORVANE_FUZZ_SEEDS_USD
#include <pxr/usd/usd/zipFile.h>
#endif

#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace orvane;

// The time every file made here states as its making, where its writer
// would state the time of writing.
constexpr const char *kSeedTime = "2026:01:01 00:00:00";

std::vector<uint8_t> FileBytes(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (bytes.empty()) throw std::runtime_error("nothing written to " + path.string());
    return bytes;
}

// A file the writers read (not a seed).
void WriteFile(const fs::path &file, std::string_view text) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out.flush()) throw std::runtime_error("cannot write " + file.string());
}

// Where the seeds go: written into their folder, each file only when its
// bytes differ from those there, or (the check) compared with those there.
class SeedFolder {
public:
    explicit SeedFolder(bool check) : check_(check) {}

    void Put(const fs::path &file, const void *data, size_t size) {
        const std::string_view made(static_cast<const char *>(data), size);
        std::error_code error;
        const bool exists = fs::is_regular_file(file, error);
        std::string held;
        if (exists) {
            std::ifstream in(file, std::ios::binary);
            held.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            if (in.bad()) throw std::runtime_error("cannot read " + file.string());
        }
        ++seeds_;
        if (exists && held == made) return;
        ++differing_;
        if (check_) {
            if (!exists) {
                std::cout << file.string() << ": missing (the writers make " << size << " bytes)\n";
                return;
            }
            size_t at = 0;
            while (at < held.size() && at < made.size() && held[at] == made[at]) ++at;
            std::cout << file.string() << ": differs from what the writers make from byte " << at << " on ("
                      << held.size() << " bytes there, " << size << " made)\n";
            return;
        }
        fs::create_directories(file.parent_path());
        if (tools::WriteGeneratedFile(file, [&](std::ofstream &out) {
                out.write(made.data(), static_cast<std::streamsize>(made.size()));
            }) != 0)
            throw std::runtime_error("cannot write " + file.string());
        std::cout << file.string() << " (" << size << " bytes)\n";
    }
    void Put(const fs::path &file, const std::string &text) { Put(file, text.data(), text.size()); }
    void Put(const fs::path &file, const std::vector<uint8_t> &bytes) { Put(file, bytes.data(), bytes.size()); }

    // The program's exit status, after a line that sums the run up.
    int Finish(const fs::path &root) const {
        if (!check_) {
            std::cout << differing_ << " of " << seeds_ << " seeds written, the others as they were\n";
            return 0;
        }
        if (differing_ == 0) {
            std::cout << "the " << seeds_ << " seeds this build writes are in " << root.string() << " as made\n";
            return 0;
        }
        std::cout << differing_ << " of " << seeds_ << " seeds differ from what the writers make; after a change to a "
                  << "writer, write them again: orvane_fuzz_seeds " << root.string() << "\n";
        return 1;
    }

private:
    bool check_;
    size_t seeds_ = 0, differing_ = 0; // seeds made, and those the folder lacks or holds otherwise
};

void SceneSeeds(SeedFolder &seeds, const fs::path &dir) {
    const std::vector<uint8_t> plain = test::SaveToBytes(*test::MakeTestScene(false));
    seeds.Put(dir / "test_scene.kss", plain);
    seeds.Put(dir / "empty_scene.kss", test::SaveToBytes(Scene("empty", true)));
    const std::vector<uint8_t> packed = zip::send_compression_buffer(plain.data(), plain.size());
    if (packed.empty()) throw std::runtime_error("zstd compression failed");
    seeds.Put(dir / "test_scene.kss.zst", packed);
    // A curve set of each basis alone, its basis byte near the end.
    for (const auto &[basis, name] : {std::pair{Curve::Basis::Strand, "strand"}, {Curve::Basis::Linear, "linear"},
                                      {Curve::Basis::Bezier, "bezier"}}) {
        Scene scene(name, true);
        auto curve = std::make_shared<Curve>(name);
        curve->basis = basis;
        for (int i = 0; i < 4; ++i)
            curve->controlPoints.push_back(compute::float4{float(i), i % 2 == 0 ? 0.0f : 1.0f, 0.0f, 0.05f});
        curve->strandSizes = {4};
        scene.AddCurve(curve);
        seeds.Put(dir / ("curve_" + std::string(name) + ".kss"), test::SaveToBytes(scene));
    }
}

void SettingsSeeds(SeedFolder &seeds, const fs::path &dir) {
    seeds.Put(dir / "render.ini", "; a host's settings file\n"
                            "depth = 8\nfilterSizeFloat=1.5\n"
                            "lightSamplerType=1   # RIS\n"
                            "adaptiveSampling=true\n"
                            "\n# the post-process flags\ndenoise=false\nbloom=true\nbloomScale=0.5\n");
    seeds.Put(dir / "empty.ini", "");
}

// The texture written as its cache file and read back as the cache's bytes.
std::vector<uint8_t> CacheOf(const fs::path &work, Texture &texture) {
    const std::string source = (work / "source.bin").string();
    WriteFile(source, "source");
    const std::string cache = (work / "source.kstx").string();
    Texture::SaveCompressionFile(source, texture, cache);
    std::vector<uint8_t> bytes = FileBytes(cache);
    if (bytes.size() < 32) throw std::runtime_error("no cache file written");
    return bytes;
}

void TextureCacheSeeds(SeedFolder &seeds, const fs::path &dir, const fs::path &work) {
    // Levels are built and compressed on a device, as a texture load does.
    compute::Device device = compute::Context{"."}.create_device("cpu");
    compute::Stream stream = device.create_stream();
    compression::SetDevice(&device, &stream);
    std::vector<uint8_t> ldr(8 * 8 * 4);
    for (size_t i = 0; i < ldr.size(); ++i) ldr[i] = static_cast<uint8_t>(i * 37 + (i >> 2) * 11);
    auto bc7 = Texture::CreateFromData("ldr", ldr.data(), ldr.size(), 8, 8, 0, TEXTURE_TYPE_RGBA8, true);
    seeds.Put(dir / "bc7_8x8.kstx", CacheOf(work, *bc7));

    std::vector<float> hdr(16 * 8 * 4);
    // Opaque: a float texture with alpha is kept uncompressed (BC6H holds no
    // alpha).
    for (size_t i = 0; i < hdr.size(); ++i) hdr[i] = i % 4 == 3 ? 1.0f : static_cast<float>((i * 7) % 23) * 0.37f;
    auto bc6 = Texture::CreateFromData("hdr", hdr.data(), hdr.size() * 4, 16, 8, 0, TEXTURE_TYPE_RGBA32F, true);
    seeds.Put(dir / "bc6h_16x8.kstx", CacheOf(work, *bc6));
    compression::ResetDevice(&device);
}

void IESSeeds(SeedFolder &seeds, const fs::path &dir) {
    seeds.Put(dir / "type_c.ies", "IESNA:LM-63-2002\n[TEST] seed\n[MANUFAC] none\nTILT=NONE\n"
                            "1 1000 1 5 3 1 2 0.1 0.1 0\n1 1 100\n"
                            "0 22.5 45 67.5 90\n0 90 180\n"
                            "800 760 600 300 0\n800 700 500 250 0\n800 650 450 200 0\n");
    seeds.Put(dir / "one_plane.ies", "IESNA91\nTILT=NONE\n1 -1 1 3 1 1 2 0 0 0\n1 1 50\n0 90 180\n0\n100 50 0\n");
}

void LutSeeds(SeedFolder &seeds, const fs::path &dir) {
    std::string text = "TITLE \"seed\"\n# identity, 2 x 2 x 2\nLUT_3D_SIZE 2\nDOMAIN_MIN 0 0 0\nDOMAIN_MAX 1 1 1\n";
    for (int b = 0; b < 2; ++b)
        for (int g = 0; g < 2; ++g)
            for (int r = 0; r < 2; ++r)
                text += std::to_string(r) + ".0 " + std::to_string(g) + ".0 " + std::to_string(b) + ".0\n";
    seeds.Put(dir / "identity2.cube", text);
}

void NeuralSeeds(SeedFolder &seeds, const fs::path &dir) {
    const ::decoder::NetworkWeights &weights = ::decoder::DefaultNetworkWeights();
    seeds.Put(dir / "default_weights.bin", &weights, sizeof weights);
}

void BakeSeeds(SeedFolder &seeds, const fs::path &dir, const fs::path &work) {
    bake::BakeFile file;
    file.materialHash = 12345;
    for (int i = 0; i < 3; ++i) {
        bake::BakeSample s;
        s.position = compute::float3{0.5f * i, 1.0f, -0.25f * i};
        s.uv = compute::float2{0.25f * i, 0.5f};
        s.parameters = ::decoder::DecodeOutputs(::decoder::Output{});
        s.parameters.baseColor = compute::float3{0.1f * i, 0.5f, 0.9f};
        s.parameters.thinWalled = i == 1;
        file.samples.push_back(s);
    }
    std::string error;
    const fs::path path = work / "three_samples.ksmat";
    if (!bake::WriteBakeFile(path.string(), file, error)) throw std::runtime_error(error);
    seeds.Put(dir / path.filename(), FileBytes(path));
}

void PlySeeds(SeedFolder &seeds, const fs::path &dir) {
    std::vector<test::SplatValues> splats(3);
    for (size_t i = 0; i < splats.size(); ++i)
        for (size_t k = 0; k < 14; ++k) splats[i][k] = 0.25f * static_cast<float>(i + 1) - 0.1f * static_cast<float>(k);
    seeds.Put(dir / "splats_le.ply", test::SplatPly(splats));
    seeds.Put(dir / "splats_be.ply", test::SplatPly(splats, "binary_big_endian"));
    seeds.Put(dir / "splats_ascii.ply", test::SplatPly(splats, "ascii"));
}

void NanovdbSeeds(SeedFolder &seeds, const fs::path &dir) {
    nanovdb::GridBuilder<float> builder(0.0f);
    builder([](const nanovdb::Coord &c) { return 0.5f + 0.1f * static_cast<float>(c[0] - c[2]); },
            nanovdb::CoordBBox(nanovdb::Coord(-4, 0, 0), nanovdb::Coord(3, 7, 5)));
    const auto handle = builder.getHandle<>();
    seeds.Put(dir / "float_grid.nvdb", handle.data(), handle.size());
}

// A message kind byte, then what the node sends.
std::vector<uint8_t> Message(uint8_t kind, const std::vector<uint8_t> &node) {
    std::vector<uint8_t> bytes{kind};
    bytes.insert(bytes.end(), node.begin(), node.end());
    return bytes;
}
std::vector<uint8_t> Text(std::string_view text) { return {text.begin(), text.end()}; }
std::vector<uint8_t> Concat(std::vector<uint8_t> a, const std::vector<uint8_t> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

void RemoteSeeds(SeedFolder &seeds, const fs::path &dir) {
    std::vector<uint8_t> name, image;
    SceneDescription::SerializeAov("beauty", std::make_shared<MemoryDataStream>(name));
    std::vector<float> pixels(4 * 4 * 4);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0.125f * static_cast<float>(i);
    SceneDescription::SerializeImageBuffer(pixels, std::make_shared<MemoryDataStream>(image));
    const std::vector<uint8_t> nameFrame = remote::EncodeFrame(name), imageFrame = remote::EncodeFrame(image);
    if (nameFrame.empty() || imageFrame.empty()) throw std::runtime_error("frame compression failed");
    seeds.Put(dir / "0_claim_granted", Message(0, Text("LOCKED")));
    seeds.Put(dir / "1_reply", Message(1, Text("scene loaded successfully")));
    seeds.Put(dir / "2_merged_replies", Message(2, Text("scene loaded successfullySample 16 rendered")));
    seeds.Put(dir / "3_reply_and_frame", Message(3, Concat(Text("Sample 16 rendered"), imageFrame)));
    seeds.Put(dir / "4_aov_name", Message(4, nameFrame));
    seeds.Put(dir / "5_aov_image", Message(5, imageFrame));
    seeds.Put(dir / "6_node_list", Message(6, Text("# render farm\n10.0.0.7\nnode-b:9000\n")));
}

void ShaderCacheSeeds(SeedFolder &seeds, const fs::path &dir, const fs::path &work) {
    fuzz::ShaderCacheStore store{work / "shader-cache"};
    store.RecordKernel();
    std::unique_ptr<compute::BinaryStream> record = store.cache->read_shader_cache(fuzz::kRecordedKernel);
    if (!record) throw std::runtime_error("the kernel's record was not written");
    std::vector<uint8_t> bytes(record->length());
    record->read(std::as_writable_bytes(std::span{bytes}));
    seeds.Put(dir / "kernel_record", bytes);
}

void SceneArchiveSeeds(SeedFolder &seeds, const fs::path &dir) {
    seeds.Put(dir / "plane_text.ass", test::PlaneArchive(false));
    seeds.Put(dir / "plane_base85.ass", test::PlaneArchive(true));
}

void PtexSeeds(SeedFolder &seeds, const fs::path &dir) {
    const auto ramp = [](size_t count, float step) {
        std::vector<float> texels(count);
        for (size_t i = 0; i < count; ++i) texels[i] = static_cast<float>((i * 7) % 17) * step;
        return texels;
    };
    test::PtexTestWriter rgb; // float, zipped and constant faces
    rgb.faces.push_back({2, 1, false, ramp(4 * 2 * 3, 0.05f)});
    rgb.faces.push_back({0, 0, true, {0.25f, 0.5f, 0.75f}});
    seeds.Put(dir / "rgb_float.ptx", rgb.Bytes());

    test::PtexTestWriter grey; // 8-bit, difference-zipped
    grey.dataType = 0;
    grey.channels = 1;
    grey.faces.push_back({2, 2, false, ramp(4 * 4, 0.05f), -1, true});
    grey.faces.push_back({1, 2, false, ramp(2 * 4, 0.04f)});
    seeds.Put(dir / "grey_uint8.ptx", grey.Bytes());

    test::PtexTestWriter tiled; // half, four channels, tiled
    tiled.dataType = 2;
    tiled.channels = 4;
    tiled.faces.push_back({3, 3, false, ramp(8 * 8 * 4, 0.05f), 2});
    seeds.Put(dir / "rgba_half_tiled.ptx", tiled.Bytes());
}

// An image of the size and channels, written to `work` through the image
// layer (its file name gives the format), stating the seeds' time.
fs::path WriteImage(const fs::path &work, const std::string &name, uint32_t width, uint32_t height,
                    uint32_t channels, uint32_t bytesPerChannel) {
    image::RawImageData image;
    image.width = width;
    image.height = height;
    const size_t values = size_t{width} * height * channels;
    image.pixels.resize(values * bytesPerChannel);
    for (size_t i = 0; i < values; ++i) {
        const float value = static_cast<float>((i * 37) % 101) / 100.0f;
        if (bytesPerChannel == 1) {
            image.pixels[i] = static_cast<uint8_t>(value * 255.0f);
        } else if (bytesPerChannel == 2) {
            const uint16_t half = static_cast<uint16_t>(0x3000 + (i * 97) % 0x0c00); // 0.125 to 0.5
            std::memcpy(&image.pixels[2 * i], &half, 2);
        } else {
            std::memcpy(&image.pixels[4 * i], &value, 4);
        }
    }
    const fs::path file = work / name;
    if (!image::SaveImage(file.string(), image, channels, bytesPerChannel, image::ImageFileInfo{kSeedTime}))
        throw std::runtime_error("cannot write " + file.string() + ": " + image::LastError());
    return file;
}

void PutImage(SeedFolder &seeds, const fs::path &dir, const fs::path &work, const std::string &name, uint32_t width, uint32_t height,
              uint32_t channels, uint32_t bytesPerChannel) {
    seeds.Put(dir / name, FileBytes(WriteImage(work, name, width, height, channels, bytesPerChannel)));
}

void ImageSeeds(SeedFolder &seeds, const fs::path &dir, const fs::path &work) {
    fs::create_directories(work);
    PutImage(seeds, dir, work, "rgba8.png", 8, 4, 4, 1);
    PutImage(seeds, dir, work, "grey8.png", 5, 3, 1, 1);
    PutImage(seeds, dir, work, "grey_alpha8.png", 4, 4, 2, 1);
    PutImage(seeds, dir, work, "rgb8.tga", 6, 5, 3, 1);
    PutImage(seeds, dir, work, "rgb8.jpg", 8, 8, 3, 1);
    PutImage(seeds, dir, work, "rgb_float.tif", 6, 4, 3, 4);
    PutImage(seeds, dir, work, "rgb_float.hdr", 7, 3, 3, 4);
    PutImage(seeds, dir, work, "rgba_half.exr", 9, 6, 4, 2);

    // Textures from other tools: a tiled EXR (16 x 16 tiles over a picture
    // that fills none of its edge tiles) and an EXR of six channels.
    const int width = 40, height = 24;
    std::vector<Imf::Rgba> rgba(size_t{width} * height);
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = Imf::Rgba(0.01f * (i % 97), 0.5f, 0.02f * (i % 31), 1.0f);
    const fs::path tiled = work / "tiled.exr";
    {
        Imf::TiledRgbaOutputFile out(tiled.c_str(), width, height, 16, 16, Imf::ONE_LEVEL);
        out.setFrameBuffer(rgba.data(), 1, width);
        out.writeTiles(0, out.numXTiles() - 1, 0, out.numYTiles() - 1);
    }
    seeds.Put(dir / "rgba_tiled.exr", FileBytes(tiled));

    const int side = 6;
    const char *names[] = {"R", "G", "B", "A", "Z", "mask"};
    std::vector<float> planes[6];
    Imf::Header header(side, side);
    Imf::FrameBuffer frame;
    for (int c = 0; c < 6; ++c) {
        planes[c].assign(size_t{side} * side, 0.1f * static_cast<float>(c + 1));
        header.channels().insert(names[c], Imf::Channel(Imf::FLOAT));
        frame.insert(names[c], Imf::Slice(Imf::FLOAT, reinterpret_cast<char *>(planes[c].data()), sizeof(float),
                                          sizeof(float) * side));
    }
    const fs::path six = work / "six.exr";
    {
        Imf::OutputFile out(six.c_str(), header);
        out.setFrameBuffer(frame);
        out.writePixels(side);
    }
    seeds.Put(dir / "six_channels.exr", FileBytes(six));
}

// OpenVDB gives every file it writes a random id, a UUID in text after the
// header's magic number, versions and grid-offsets flag, which its reader
// only compares with other files' ids; a seed states `id` instead. Throws
// when the header is not laid out so.
void StateVdbFileId(std::vector<uint8_t> &bytes, std::string_view id) {
    constexpr size_t at = 8 + 4 + 4 + 4 + 1, length = 36; // as openvdb::io::Archive::writeHeader lays them out
    const auto isUuid = [](std::string_view text) {
        for (size_t i = 0; i < length; ++i) {
            const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
            const char c = text[i];
            if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
        }
        return text.size() == length;
    };
    int64_t magic = 0;
    if (bytes.size() >= 8) std::memcpy(&magic, bytes.data(), 8);
    if (bytes.size() < at + length || magic != openvdb::OPENVDB_MAGIC ||
        !isUuid({reinterpret_cast<const char *>(bytes.data()) + at, length}) || !isUuid(id))
        throw std::runtime_error("no file id where OpenVDB writes it");
    std::memcpy(bytes.data() + at, id.data(), length);
}

void VdbSeeds(SeedFolder &seeds, const fs::path &dir, const fs::path &work) {
    openvdb::initialize();
    auto density = openvdb::FloatGrid::create(0.0f);
    density->setName("density");
    density->setTransform(openvdb::math::Transform::createLinearTransform(0.5));
    for (int i = 0; i < 6; ++i) density->tree().setValue(openvdb::Coord(i, i % 3, 1), 0.25f * static_cast<float>(i));
    auto velocity = openvdb::Vec3fGrid::create(openvdb::Vec3f(0.0f));
    velocity->setName("vel");
    velocity->tree().setValue(openvdb::Coord(2, 0, 0), openvdb::Vec3f(0.0f, 1.5f, 0.0f));
    fs::create_directories(work);
    const auto write = [&](const std::string &name, std::string_view id, uint32_t compression,
                           openvdb::GridPtrVec grids) {
        const fs::path file = work / name;
        openvdb::io::File out(file.string());
        out.setCompression(compression);
        out.write(grids);
        out.close();
        std::vector<uint8_t> bytes = FileBytes(file);
        StateVdbFileId(bytes, id);
        seeds.Put(dir / name, bytes);
    };
    write("smoke.vdb", "5eed0000-0000-4000-8000-000000000001",
          openvdb::io::COMPRESS_ACTIVE_MASK | openvdb::io::COMPRESS_BLOSC, {density, velocity});
    write("density_zip.vdb", "5eed0000-0000-4000-8000-000000000002", openvdb::io::COMPRESS_ZIP, {density});
    write("vel_mask.vdb", "5eed0000-0000-4000-8000-000000000003", openvdb::io::COMPRESS_ACTIVE_MASK, {velocity});
}

} // namespace

#ifdef ORVANE_FUZZ_SEEDS_USD
// A package as USD's own writer makes one: its root layer, then the
// textures and the profile it names by paths inside it (one it names is
// not there), for a material, a dome, a rect light and a shaped sphere.
void UsdSeeds(SeedFolder &seeds, const fs::path &dir, const fs::path &work) {
    fs::create_directories(work);
    const std::string stage = R"(#usda 1.0
def Xform "World"
{
    def DomeLight "sky"
    {
        asset inputs:texture:file = @textures/sky.exr@
    }
    def RectLight "panel"
    {
        float inputs:width = 1
        float inputs:height = 1
        asset inputs:texture:file = @textures/panel.tga@
        double3 xformOp:translate = (0, 0, 2)
        uniform token[] xformOpOrder = ["xformOp:translate"]
    }
    def SphereLight "spot" (
        prepend apiSchemas = ["ShapingAPI"]
    )
    {
        bool inputs:treatAsPoint = 1
        asset inputs:shaping:ies:file = @profiles/spot.ies@
        bool inputs:shaping:ies:normalize = 1
        double3 xformOp:translate = (0, 0, 1)
        uniform token[] xformOpOrder = ["xformOp:translate"]
    }
    def Mesh "quad" (
        prepend apiSchemas = ["MaterialBindingAPI"]
    )
    {
        int[] faceVertexCounts = [4, 4]
        int[] faceVertexIndices = [0, 1, 4, 3, 1, 2, 5, 4]
        point3f[] points = [(-1, -1, 0), (0, -1, 0), (1, -1, 0), (-1, 1, 0), (0, 1, 0), (1, 1, 0)]
        texCoord2f[] primvars:st = [(0, 0), (0.5, 0), (1, 0), (0, 1), (0.5, 1), (1, 1)] (
            interpolation = "vertex"
        )
        rel material:binding = </World/look>
        def GeomSubset "right" (
            prepend apiSchemas = ["MaterialBindingAPI"]
        )
        {
            uniform token elementType = "face"
            uniform token familyName = "materialBind"
            int[] indices = [1]
            rel material:binding = </World/lost>
        }
    }
)";
    // A preview surface whose diffuse colour is the texture of `file`.
    const auto look = [](const std::string &name, const std::string &file) {
        const std::string at = "</World/" + name;
        return "    def Material \"" + name + "\"\n    {\n"
               "        token outputs:surface.connect = " + at + "/surface.outputs:surface>\n"
               "        def Shader \"surface\"\n        {\n"
               "            uniform token info:id = \"UsdPreviewSurface\"\n"
               "            color3f inputs:diffuseColor.connect = " + at + "/texture.outputs:rgb>\n"
               "            token outputs:surface\n        }\n"
               "        def Shader \"texture\"\n        {\n"
               "            uniform token info:id = \"UsdUVTexture\"\n"
               "            asset inputs:file = @" + file + "@\n"
               "            float3 outputs:rgb\n        }\n    }\n";
    };
    const fs::path layer = work / "stage.usda";
    WriteFile(layer, stage + look("look", "textures/albedo.png") + look("lost", "textures/missing.jpg") + "}\n");
    const fs::path profile = work / "spot.ies";
    WriteFile(profile, "IESNA:LM-63-2002\nTILT=NONE\n1 1000 1 3 1 1 2 0 0 0\n1 1 100\n0 90 180\n0\n300 200 100\n");
    const fs::path package = work / "packaged_textures.usdz";
    // The writer stamps each member with its file's time in local time, as
    // zip files hold it: each file is given the time that reads as the
    // seeds' time where the program runs.
    std::tm local{};
    std::istringstream text(kSeedTime);
    text >> std::get_time(&local, "%Y:%m:%d %H:%M:%S");
    local.tm_isdst = -1;
    const std::time_t time = text ? std::mktime(&local) : std::time_t(-1);
    if (time == -1) throw std::runtime_error("no local time reads as the seeds' time");
    const fs::file_time_type seedTime = std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(time));
    PXR_NS::UsdZipFileWriter writer = PXR_NS::UsdZipFileWriter::CreateNew(package.string());
    const std::pair<fs::path, const char *> members[] = {
        {layer, "stage.usda"},
        {WriteImage(work, "albedo.png", 8, 8, 3, 1), "textures/albedo.png"},
        {WriteImage(work, "panel.tga", 4, 4, 3, 1), "textures/panel.tga"},
        {WriteImage(work, "sky.exr", 8, 4, 3, 2), "textures/sky.exr"},
        {profile, "profiles/spot.ies"}};
    for (const auto &[file, inPackage] : members) {
        fs::last_write_time(file, seedTime);
        if (writer.AddFile(file.string(), inPackage).empty()) throw std::runtime_error("cannot add " + file.string());
    }
    if (!writer.Save()) throw std::runtime_error("cannot write " + package.string());
    seeds.Put(dir / package.filename(), FileBytes(package));
}
#endif

int main(int argc, char **argv) {
    const bool check = argc == 3 && std::string_view(argv[1]) == "--check";
    if (!(argc == 2 && argv[1][0] != '-') && !check) {
        std::cerr << "usage: " << argv[0] << " <seeds folder>      (writes the seeds that changed)\n"
                  << "       " << argv[0] << " --check <seeds folder>  (names those that differ, exits 1 if any)\n";
        return 2;
    }
    const fs::path root = argv[argc - 1];
    if (check && !fs::is_directory(root)) {
        std::cerr << "no seeds folder " << root.string() << "\n";
        return 2;
    }
    // A folder of this run's own: runs of two builds (a check among them)
    // may overlap.
    const test::TempFolder folder;
    const fs::path &work = folder.path;
    SeedFolder seeds(check);
    try {
        SceneSeeds(seeds, root / "SceneFile");
        SettingsSeeds(seeds, root / "SettingsFile");
        TextureCacheSeeds(seeds, root / "TextureCache", work);
        IESSeeds(seeds, root / "IESProfile");
        LutSeeds(seeds, root / "CubeLut");
        NeuralSeeds(seeds, root / "NeuralWeights");
        BakeSeeds(seeds, root / "BakeFile", work);
        PlySeeds(seeds, root / "SplatPly");
        NanovdbSeeds(seeds, root / "NanovdbGrid");
        RemoteSeeds(seeds, root / "RemoteMessage");
        ShaderCacheSeeds(seeds, root / "ShaderCache", work);
        SceneArchiveSeeds(seeds, root / "SceneArchive");
        PtexSeeds(seeds, root / "PtexFile");
        ImageSeeds(seeds, root / "ImageFile", work / "images");
        VdbSeeds(seeds, root / "VdbFile", work / "vdb");
#ifdef ORVANE_FUZZ_SEEDS_USD
        UsdSeeds(seeds, root / "UsdStage", work / "usd");
#endif
    } catch (const std::exception &e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    return seeds.Finish(root);
}

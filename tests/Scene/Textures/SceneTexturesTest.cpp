// Scene texture loading on real files in a private temporary folder: UDIM
// tile discovery, registration and purposes, the process texture cache
// shared by scenes, placeholders for files that are missing or whose cache
// file outlived them, the load counters and the "[scene_texture]" lines.

#include "Internal/Support/LogCapture.h"
#include "Scene/SceneTestSupport.h"

#include "Scene/Textures/Texture.h"
#include "Scene/Textures/TextureCacheFile.h"
#include "Scene/Textures/TextureCompression.h"

#include <orvane/compute/Device.h>
#include <orvane/compute/Stream.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

namespace orvane {
namespace {

using test::PrivateTempFolder;
using test::ProbeScene;
using test::WritePng;

// Asking rfind for position 0 tests the start of the line alone, so a prefix further along does
// not count. Lines come back in their order in the text, and an empty text gives an empty list.
std::vector<std::string> Lines(const std::string &text, const std::string &prefix) {
    std::vector<std::string> lines;
    std::istringstream in{text};
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    return lines;
}

// Puts a backslash before each regex metacharacter; in the replacement, $& stands for the matched
// character. "a.png" becomes "a\.png", so the dots of a path match only dots when the path is
// built into a pattern.
std::string Escaped(const std::string &text) {
    static const std::regex special{R"([.^$|()\[\]{}*+?\\])"};
    return std::regex_replace(text, special, R"(\$&)");
}

// Textures are cached for the whole process, so each test flushes before and after itself and
// starts without textures of an earlier one. TearDown runs while the folder member still exists;
// its files go only when the fixture is destroyed.
class SceneTextures : public ::testing::Test {
protected:
    void SetUp() override { Scene::FlushAssets(); }
    void TearDown() override { Scene::FlushAssets(); }
    PrivateTempFolder folder;
};

// The names are created out of order, so the sorted result cannot come from creation order. Among
// them 1001, 1002 and 1990 count as tiles, while 1000, 1995, a letter among the digits, another
// extension and a trailing ".bak" must all be left out.
TEST_F(SceneTextures, UdimTilesAreDiscoveredInByteOrder) {
    for (const char *name : {"tex_1002.png", "tex_1001.png", "tex_1990.png", "tex_1995.png", "tex_1000.png",
                             "tex_10a1.png", "tex_1001.jpg", "tex_1001.png.bak", "low_1003.png"})
        folder.Touch(name);
    folder.Touch("udimdir/plain.png");
    std::filesystem::create_directory(folder.path / "tex_1004.png"); // a folder, not a tile
    // Results are compared as strings, so the folder is joined with the same "/" that the expected
    // paths use.
    const std::string dir = folder.path.string() + "/";

    struct Case {
        std::string path;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {dir + "tex_<UDIM>.png", {dir + "tex_1001.png", dir + "tex_1002.png", dir + "tex_1990.png"}},
        {dir + "low_<udim>.png", {dir + "low_1003.png"}},
        {dir + "none_<UDIM>.png", {}},
        {dir + "udimdir/plain.png", {dir + "udimdir/plain.png"}}, // "udim" only in a folder name
        {dir + "tex_UDIM.png", {dir + "tex_UDIM.png"}},           // no token
        {"no/udim/here.png", {"no/udim/here.png"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ProbeScene::TexturePaths(c.path), c.expected);
    }

    ProbeScene scene;
    // Cleared first, so that the flag read after each load can only come from that load.
    scene.ClearModifyFlags();
    // A pattern that matches no tile registers nothing, not even the pattern itself, and does not
    // mark the scene as changed.
    scene.LoadTexture(dir + "none_<UDIM>.png", Scene::TEXTURE_PURPOSE_SURFACE);
    EXPECT_EQ(scene.GetModifyFlag(), Scene::MODIFY_NONE);
    EXPECT_TRUE(scene.TextureKeys().empty());
    scene.LoadTexture(dir + "tex_<UDIM>.png", Scene::TEXTURE_PURPOSE_SURFACE);
    EXPECT_EQ(scene.GetModifyFlag(), Scene::MODIFY_TEXTURE);
    // One key per tile: the pattern is expanded before registration, and each tile is a texture of
    // its own.
    EXPECT_EQ(scene.TextureKeys().size(), 3u);
    scene.FinishLoading();
}

// Tiles are found beside the resolved file but registered under the logical
// folder and names.
TEST_F(SceneTextures, TilesKeepTheLogicalFolderAndNames) {
    folder.Touch("real/t_1001.png");
    folder.Touch("real/t_1002.png");
    // The alternative is registered under the bare file name, while the path asked for below has a
    // folder in front, so the lookup has to go by name. Tiles 1001 and 1002 exist only in "real",
    // yet the results must name "C:\authored\", cut at the last backslash.
    Scene::AddAlternativeTexture("t_<UDIM>.png", folder.Path("real/t_<UDIM>.png"));
    EXPECT_EQ(ProbeScene::TexturePaths("C:\\authored\\t_<UDIM>.png"),
              (std::vector<std::string>{"C:\\authored\\t_1001.png", "C:\\authored\\t_1002.png"}));
}

TEST_F(SceneTextures, RegistrationOrsPurposesAndQueuesOnce) {
    const std::string file = WritePng(folder.Path("a.png"), 8, 8);
    ProbeScene scene;
    // The counters belong to the process and keep what earlier tests added, so tests compare
    // differences and not absolute values.
    const uint64_t queuedBefore = Scene::GetTextureLoadCounters().queued;
    scene.LoadTexture(file, Scene::TEXTURE_PURPOSE_SURFACE);
    scene.LoadTexture(file, Scene::TEXTURE_PURPOSE_LIGHT);
    // The second call finds the path already registered: it adds its purpose bit to the entry and
    // queues no second load.
    EXPECT_EQ(Scene::GetTextureLoadCounters().queued, queuedBefore + 1);
    EXPECT_EQ(scene.GetTexturePurpose(file), Scene::TEXTURE_PURPOSE_SURFACE | Scene::TEXTURE_PURPOSE_LIGHT);
    scene.FinishLoading();
    const std::shared_ptr<Texture> texture = scene.GetTexture(file);
    ASSERT_NE(texture, nullptr);
    EXPECT_TRUE(texture->valid);
    EXPECT_EQ(texture->path, file);
    EXPECT_EQ(texture->type, TEXTURE_TYPE_RGBA8);
    std::vector<const Texture *> listed;
    // The purpose works as a bit filter: the texture was first registered for surfaces, but it is
    // listed because the light bit was added later.
    scene.GetAllTextures(listed, Scene::TEXTURE_PURPOSE_LIGHT);
    EXPECT_EQ(listed, (std::vector<const Texture *>{texture.get()}));
}

TEST_F(SceneTextures, ProcessCacheIsSharedBetweenScenesUntilFlushed) {
    const std::string file = WritePng(folder.Path("shared.png"), 4, 4);
    ProbeScene first("first");
    first.LoadTexture(file, Scene::TEXTURE_PURPOSE_SURFACE);
    first.FinishLoading();
    // Held to the end of the test. While this pointer keeps the first texture alive, a later load
    // cannot get the same address, which makes the pointer comparisons below meaningful.
    const std::shared_ptr<Texture> loaded = first.GetTexture(file);
    ASSERT_NE(loaded, nullptr);

    const uint64_t queuedBefore = Scene::GetTextureLoadCounters().queued;
    ProbeScene second("second");
    second.ClearModifyFlags();
    // A purpose the first scene never used: the cache is found by path, and purposes stay with
    // each scene.
    second.LoadTexture(file, Scene::TEXTURE_PURPOSE_DISPLACEMENT);
    EXPECT_EQ(second.GetTexture(file), loaded); // at once, without a load
    EXPECT_EQ(Scene::GetTextureLoadCounters().queued, queuedBefore);
    // A cache hit loads nothing, but the second scene still gained a texture and must report the
    // change.
    EXPECT_EQ(second.GetModifyFlag(), Scene::MODIFY_TEXTURE);

    Scene::FlushAssets();
    ProbeScene third("third");
    third.LoadTexture(file, Scene::TEXTURE_PURPOSE_SURFACE);
    third.FinishLoading();
    // One more than before the second scene: that one added no load, and the third had to load
    // again after the flush.
    EXPECT_EQ(Scene::GetTextureLoadCounters().queued, queuedBefore + 1);
    ASSERT_NE(third.GetTexture(file), nullptr);
    EXPECT_NE(third.GetTexture(file), loaded);
    EXPECT_EQ(first.GetTexture(file), loaded); // scenes keep theirs
}

TEST_F(SceneTextures, UnreadableSourcesBecomePlaceholders) {
    // A missing file, and one whose cache file outlived it (the source hash
    // cannot be computed): neither may abort the wait.
    const std::string missing = folder.Path("missing.png");
    const std::string vanished = folder.Path("gone.png");
    {
        // The stream lives in this inner block, so it is closed and its bytes are on disk before a
        // load looks for the file. The source "gone.png" itself is never created.
        texture_cache::CacheFileHeader header;
        header.type = TEXTURE_TYPE_BC7;
        header.width = 16; // one level of 4 x 4 blocks: a well-formed file
        header.height = 16;
        // 16 x 16 pixels are 4 x 4 blocks of 16 bytes each, 256 in all, the number of zero bytes
        // written below.
        header.dataSize = 256;
        std::ofstream out(Texture::DefaultCachePath(vanished), std::ios::binary);
        out.write(reinterpret_cast<const char *>(&header), sizeof header);
        out << std::string(256, '\0');
    }
    ProbeScene scene("placeholders", true);
    scene.LoadTexture(missing, Scene::TEXTURE_PURPOSE_SURFACE);
    scene.LoadTexture(vanished, Scene::TEXTURE_PURPOSE_SURFACE); // compressed: consults the cache file
    // Failures in a load must end as a placeholder. If one came out as an exception here, the
    // textures behind it would not be looked at.
    ASSERT_NO_THROW(scene.FinishLoading());
    for (const std::string &path : {missing, vanished}) {
        SCOPED_TRACE(path);
        const std::shared_ptr<Texture> texture = scene.GetTexture(path);
        ASSERT_NE(texture, nullptr);
        EXPECT_FALSE(texture->valid);
        EXPECT_EQ(texture->type, TEXTURE_TYPE_NONE);
        EXPECT_EQ(texture->resolution.x, 4u);
        EXPECT_EQ(texture->resolution.y, 4u);
        // 4 x 4 pixels of 4 bytes are 64 zero bytes, so code that reads the data finds a whole
        // small image even though the texture is not valid.
        EXPECT_EQ(texture->data, std::vector<uint8_t>(64, 0));
        // The placeholder keeps the path that was asked for, not that of the cache file.
        EXPECT_EQ(texture->path, path);
    }
}

TEST_F(SceneTextures, CountersAndTraceLines) {
    const std::string file = WritePng(folder.Path("traced.png"), 8, 4);
    const std::string missing = folder.Path("absent.png");
    ProbeScene scene("traced", true);
    // Waits before the snapshot is taken, so that no load is outstanding and the later differences
    // of 2 belong to the two loads below alone.
    scene.FinishLoading();
    const Scene::TextureLoadCounters before = Scene::GetTextureLoadCounters();
    EXPECT_EQ(before.queued, before.finished);

    // The trace is the logger's, at debug level.
    test::LogLevelScope debug{spdlog::level::debug};
    test::LogCapture capture;
    scene.LoadTexture(file, Scene::TEXTURE_PURPOSE_SURFACE);  // compressed
    scene.LoadTexture(missing, Scene::TEXTURE_PURPOSE_LIGHT); // never compressed
    scene.FinishLoading();
    const std::string err = capture.Text();

    const Scene::TextureLoadCounters after = Scene::GetTextureLoadCounters();
    EXPECT_EQ(after.queued, before.queued + 2);
    EXPECT_EQ(after.started, before.started + 2);
    EXPECT_EQ(after.finished, before.finished + 2);

    // Loads are numbered by the running queue counter, so the first one here is before.queued + 1,
    // and its number equals the queued_total on its line.
    const std::string n1 = std::to_string(before.queued + 1), n2 = std::to_string(before.queued + 2);
    // Queue lines are written by the calling thread as LoadTexture is called, so their order is
    // fixed and the whole list can be compared.
    EXPECT_EQ(Lines(err, "[scene_texture] queue"),
              (std::vector<std::string>{"[scene_texture] queue #" + n1 + " path=" + file + " source=" + file +
                                            " queued_total=" + n1,
                                        "[scene_texture] queue #" + n2 + " path=" + missing + " source=" + missing +
                                            " queued_total=" + n2}));
    const std::vector<std::string> begins = Lines(err, "[scene_texture] begin");
    ASSERT_EQ(begins.size(), 2u);
    // The two loads may begin in either order, so begin lines are looked up in the list and not
    // compared by position.
    const auto has = [&](const std::vector<std::string> &lines, const std::string &line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    EXPECT_TRUE(has(begins, "[scene_texture] begin #" + n1 + " logical=" + file + " resolved=" + file + " compress=1"));
    EXPECT_TRUE(
        has(begins, "[scene_texture] begin #" + n2 + " logical=" + missing + " resolved=" + missing + " compress=0"));

    const std::vector<std::string> ends = Lines(err, "[scene_texture] end");
    ASSERT_EQ(ends.size(), 2u);
    // Taken from the loaded texture, because the size depends on whether it was compressed and how
    // many levels it got.
    const std::string bytes = std::to_string(scene.GetTexture(file)->data.size());
    // The time and finished_total are left open as digits: one varies from run to run, the other
    // depends on which load ends first. regex_match must cover the whole line, so extra text at
    // the end would fail.
    const std::regex loadedLine{"\\[scene_texture\\] end #" + n1 + " logical=" + Escaped(file) +
                                " ms=[0-9]+ loaded=1 res=8x4 bytes=" + bytes + " finished_total=[0-9]+"};
    const std::regex missingLine{"\\[scene_texture\\] end #" + n2 + " logical=" + Escaped(missing) +
                                 " ms=[0-9]+ loaded=0 res=4x4 bytes=64 finished_total=[0-9]+"};
    // Either load may end first, so each pattern is tried on both lines. The captured text is
    // printed on failure.
    EXPECT_TRUE(std::regex_match(ends[0], loadedLine) || std::regex_match(ends[1], loadedLine)) << err;
    EXPECT_TRUE(std::regex_match(ends[0], missingLine) || std::regex_match(ends[1], missingLine)) << err;

    const std::string counters = " queued=" + std::to_string(after.queued) + " started=" +
                                 std::to_string(after.started) + " finished=" + std::to_string(after.finished);
    const std::vector<std::string> done = Lines(err, "[scene_texture] FinishLoading done");
    ASSERT_EQ(done.size(), 1u);
    // After the wait all three counters are settled, so here they are compared exactly and only
    // the time stays open.
    EXPECT_TRUE(std::regex_match(done[0], std::regex{"\\[scene_texture\\] FinishLoading done ms=[0-9]+" + counters}))
        << done[0];
    const std::vector<std::string> wait = Lines(err, "[scene_texture] FinishLoading wait");
    ASSERT_EQ(wait.size(), 1u);
    // Only the start of the line up to the queued count is checked. How many loads had started or
    // finished when the wait began depends on the worker threads.
    EXPECT_TRUE(wait[0].rfind("[scene_texture] FinishLoading wait queued=" + std::to_string(after.queued), 0) == 0);

    // Nothing queued: both lines show the same counters.
    capture.Clear();
    scene.FinishLoading();
    const std::string idle = capture.Text();
    EXPECT_EQ(Lines(idle, "[scene_texture] FinishLoading wait"),
              (std::vector<std::string>{"[scene_texture] FinishLoading wait" + counters}));
    // at(0) throws when no such line was written, so a missing line fails the test instead of
    // reading past an empty list.
    EXPECT_TRUE(std::regex_match(Lines(idle, "[scene_texture] FinishLoading done").at(0),
                                 std::regex{"\\[scene_texture\\] FinishLoading done ms=[0-9]+" + counters}));
}

// Reads the whole file as bytes. The file name is passed separately because a packaged path such
// as "pkg.usdz[a.ies]" ends in a bracket and not in an extension.
std::shared_ptr<const TextureBytes> ContentsOf(const std::string &file, const std::string &fileName) {
    std::ifstream in(file, std::ios::binary);
    auto contents = std::make_shared<TextureBytes>();
    contents->fileName = fileName;
    contents->bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return contents;
}

// Contents a host hands over for a path no file holds (a member of a
// package) load as their file does, images and IES profiles alike; with
// compression they are compressed in memory, and no cache file is written
// for them. The path names the texture, not a file.
TEST_F(SceneTextures, ContentsHandedOverLoadAsTheirFiles) {
    // Without a registered device nothing is compressed, and the compressed pass below would get
    // RGBA8 where it expects BC7.
    compute::Device device = compute::Context{"."}.create_device("cpu");
    compute::Stream stream = device.create_stream();
    compression::SetDevice(&device, &stream);
    const std::string png = WritePng(folder.Path("a.png"), 16, 16);
    const std::string ies = folder.Path("a.ies");
    // A profile with three vertical angles, 0, 90 and 180, and one horizontal angle. The temporary
    // stream closes at the end of the statement, so the file is complete before it is read.
    std::ofstream(ies) << "IESNA:LM-63-2002\nTILT=NONE\n1 1000 1 3 1 1 2 0 0 0\n1 1 100\n0 90 180\n0\n300 200 100\n";
    const std::string package = folder.Path("pkg.usdz");
    const std::string packagedPng = package + "[textures/a.png]", packagedIes = package + "[a.ies]";
    for (const bool compressed : {false, true}) {
        SCOPED_TRACE(compressed ? "compressed" : "as decoded");
        // The second pass uses the same four paths, so without this it would get the uncompressed
        // textures of the first pass from the cache.
        Scene::FlushAssets();
        // Counted anew in each pass, before any load, so that the difference afterwards is what
        // this pass wrote.
        const size_t files = std::distance(std::filesystem::directory_iterator(folder.Path("")),
                                           std::filesystem::directory_iterator());
        ProbeScene scene("contents", true);
        scene.SetTextureCompression(compressed);
        scene.AddTextureContents(packagedPng, ContentsOf(png, "textures/a.png"));
        scene.AddTextureContents(packagedIes, ContentsOf(ies, "a.ies"));
        for (const std::string &path : {png, packagedPng, ies, packagedIes})
            scene.LoadTexture(path, Scene::TEXTURE_PURPOSE_SURFACE);
        scene.FinishLoading();
        for (const auto &[file, packaged] : {std::pair{png, packagedPng}, std::pair{ies, packagedIes}}) {
            SCOPED_TRACE(packaged);
            const std::shared_ptr<Texture> fromFile = scene.GetTexture(file), fromContents = scene.GetTexture(packaged);
            ASSERT_NE(fromFile, nullptr);
            ASSERT_NE(fromContents, nullptr);
            EXPECT_TRUE(fromContents->valid);
            EXPECT_EQ(fromContents->path, packaged);
            EXPECT_EQ(fromContents->type, fromFile->type);
            EXPECT_EQ(fromContents->resolution.x, fromFile->resolution.x);
            EXPECT_EQ(fromContents->resolution.y, fromFile->resolution.y);
            EXPECT_EQ(fromContents->mipLevels, fromFile->mipLevels);
            // Byte for byte, all levels included: the same bytes must give the same texture
            // whether they come from disk or from memory.
            EXPECT_EQ(fromContents->data, fromFile->data);
        }
        EXPECT_EQ(scene.GetTexture(packagedPng)->type, compressed ? TEXTURE_TYPE_BC7 : TEXTURE_TYPE_RGBA8);
        // The file's own cache file beside it, when compressed; none for the
        // contents.
        const size_t after = std::distance(std::filesystem::directory_iterator(folder.Path("")),
                                           std::filesystem::directory_iterator());
        // The compressed pass adds exactly one entry, the cache file of "a.png". Neither the
        // packaged image nor the two IES profiles may add another.
        EXPECT_EQ(after, files + (compressed ? 1u : 0u));
        EXPECT_FALSE(std::filesystem::exists(Texture::DefaultCachePath(packagedPng)));
    }
    // Without contents the path is a file that is not there.
    Scene::FlushAssets();
    // The loop above left a valid texture for this path in the process cache, and without the
    // flush the load below would simply return it.
    ProbeScene scene("forgotten");
    scene.AddTextureContents(packagedPng, ContentsOf(png, "textures/a.png"));
    // Passing null withdraws the contents given before, after which the lookup gives null again.
    scene.AddTextureContents(packagedPng, nullptr);
    EXPECT_EQ(scene.TextureContents(packagedPng), nullptr);
    scene.LoadTexture(packagedPng, Scene::TEXTURE_PURPOSE_SURFACE);
    scene.FinishLoading();
    ASSERT_NE(scene.GetTexture(packagedPng), nullptr);
    EXPECT_FALSE(scene.GetTexture(packagedPng)->valid);
    compression::ResetDevice(&device);
}

// With a CPU texture device the mip chains run as parallel kernels of the
// same task scheduler, under the device's mutex: loads must not deadlock on
// it and every texture gets its chain.
TEST_F(SceneTextures, LoadsWithACpuTextureDevice) {
    compute::Device device = compute::Context{"."}.create_device("cpu");
    compute::Stream stream = device.create_stream();
    compression::SetDevice(&device, &stream);
    std::vector<std::string> files;
    for (int i = 0; i < 48; ++i)
        files.push_back(WritePng(folder.Path("mip" + std::to_string(i) + ".png"), 256, 256, static_cast<uint8_t>(i)));
    for (int round = 0; round < 3; ++round) { // the hang, when there is one, is a matter of timing
        // Each round has to load all 48 files again, and with the cache still filled the later
        // rounds would run no kernels at all.
        Scene::FlushAssets();
        ProbeScene scene("device");
        for (const std::string &file : files) scene.LoadTexture(file, Scene::TEXTURE_PURPOSE_SURFACE);
        scene.FinishLoading();
        for (const std::string &file : files) {
            const std::shared_ptr<Texture> texture = scene.GetTexture(file);
            ASSERT_NE(texture, nullptr);
            // A side of 256 halves six times down to 4. Any level above zero already shows that
            // the kernels ran for this texture.
            EXPECT_GT(texture->mipLevels, 0) << file;
        }
    }
    compression::ResetDevice(&device);
}

} // namespace
} // namespace orvane

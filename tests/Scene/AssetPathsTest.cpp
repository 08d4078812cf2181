// Asset path resolution (one table over the five rules and their order) and
// the texture cache index in the texture directory: names made on a miss,
// names read back on a hit, and a folder that cannot be made.

#include "Scene/SceneTestSupport.h"

#include "Scene/Textures/TextureCacheIndex.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

#include <cstdio>
#include <functional>
#include <regex>
#include <thread>

namespace orvane {
namespace {

using test::PrivateTempFolder;

class AssetPaths : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset() {
        Scene::SetTextureDirectory("");
        Scene::SetTextureRoots("");
    }
    PrivateTempFolder folder;
};

TEST_F(AssetPaths, ResolutionRulesInOrder) {
    const std::string texdir = folder.Path("texdir");
    const std::string elsewhere = folder.Touch("elsewhere/a.png");
    folder.Touch("texdir/a.png");
    const std::string plain = folder.Touch("elsewhere/plain.png");
    folder.Touch("root2/sub/b.png");
    const std::string root1 = folder.Path("root1") + "/", root2 = folder.Path("root2") + "/";
    std::filesystem::create_directories(root1);
    Scene::AddAlternativeTexture("alt_c.png", "/nowhere/alt_c.png");

    struct Case {
        const char *rule;
        bool withDirectory;
        std::string path, expected;
    };
    const Case cases[] = {
        {"the texture directory wins by file name, even over an existing path", true, elsewhere, texdir + "/a.png"},
        {"file names after backslashes", true, "C:\\art\\a.png", texdir + "/a.png"},
        {"an existing path", true, plain, plain},
        {"the first root under which the path exists", false, "sub/b.png", root2 + "sub/b.png"},
        {"an alternative by file name, unchecked", false, "D:\\art\\alt_c.png", "/nowhere/alt_c.png"},
        {"nothing applies", true, "missing/x.png", "missing/x.png"},
        {"an empty path stays empty", true, "", ""},
    };
    Scene::SetTextureRoots("   " + root1 + "  " + root2 + " ");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rule);
        Scene::SetTextureDirectory(c.withDirectory ? texdir : "");
        EXPECT_EQ(Scene::ResolveAssetPath(c.path), c.expected);
    }
}

TEST_F(AssetPaths, TextureDirectoryGetsASlashAndIsCreated) {
    const std::string dir = folder.Path("made/deeper");
    Scene::SetTextureDirectory(dir);
    EXPECT_EQ(Scene::GetTextureDirectory(), dir + "/");
    EXPECT_TRUE(std::filesystem::is_directory(dir));
    Scene::SetTextureDirectory("");
    EXPECT_EQ(Scene::GetTextureDirectory(), "");
}

TEST_F(AssetPaths, CacheIndexNamesOnMissAndReadsOnHit) {
    EXPECT_EQ(Scene::ResolveTextureCachePath("/src/wood.png"), ""); // no texture directory

    const std::string dir = folder.Path("cache") + "/";
    std::filesystem::create_directories(dir);
    {
        // A name that no hash would give proves the second look-up is a hit.
        TextureCacheIndex index{dir, 126, size_t{64} << 20};
        ASSERT_TRUE(index.Put("/src/stone.png", "stored-name.kstx"));
    }
    Scene::SetTextureDirectory(dir);
    EXPECT_EQ(Scene::ResolveTextureCachePath("/src/stone.png"), dir + "stored-name.kstx");

    const std::string path = "/src/wood.png";
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(XXH3_64bits(path.data(), path.size())));
    const std::string miss = Scene::ResolveTextureCachePath(path);
    EXPECT_EQ(miss, dir + hex + ".kstx");
    EXPECT_TRUE(std::regex_match(miss.substr(dir.size()), std::regex{"[0-9a-f]{16}\\.kstx"}));

    // The miss was written: it is in the store after the scene closed it
    // (LMDB allows one open environment per folder and process), and the
    // reopened index returns it.
    Scene::SetTextureDirectory("");
    EXPECT_EQ(TextureCacheIndex(dir, 126, size_t{64} << 20).Get(path), std::string{hex} + ".kstx");
    Scene::SetTextureDirectory(dir);
    EXPECT_EQ(Scene::ResolveTextureCachePath(path), miss);
}

// Loading threads resolve cache paths at the same time: every thread sees
// the one name of each path.
TEST_F(AssetPaths, CacheIndexServesConcurrentLookups) {
    Scene::SetTextureDirectory(folder.Path("concurrent"));
    constexpr int kThreads = 8, kPaths = 64;
    std::vector<std::vector<std::string>> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &seen] {
            for (int i = 0; i < kPaths; ++i)
                seen[t].push_back(Scene::ResolveTextureCachePath("/src/" + std::to_string((i + t) % kPaths) + ".png"));
        });
    for (std::thread &thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kPaths; ++i)
            EXPECT_EQ(seen[t][i], seen[0][(i + t) % kPaths]) << t << " " << i;
}

TEST_F(AssetPaths, FolderThatCannotBeMadeThrowsAndKeepsTheSettings) {
    const std::string good = folder.Path("good");
    Scene::SetTextureDirectory(good);
    const std::string blocker = folder.Touch("file");
    EXPECT_THROW(Scene::SetTextureDirectory(blocker + "/below"), std::filesystem::filesystem_error);
    EXPECT_EQ(Scene::GetTextureDirectory(), good + "/");
    EXPECT_EQ(Scene::ResolveTextureCachePath("/x.png").rfind(good + "/", 0), 0u);
}

} // namespace
} // namespace orvane

/*
 * Exercises the shader cache on real folders: where its two folders come from, what its key/value
 * stores and its plain files keep, and what clearing removes. The fixture points the settings, the
 * user cache and the runtime folder at temporary places, so the tests share no state on disk. Each
 * test then builds an OrvaneLCIO, which reads the settings as it is constructed, so a settings
 * file has to be written first. Later tests cover a second instance on the same folders, locking
 * between readers and writers, and a device that records its kernels through the cache.
 */
#include "RenderCore/Internal/ShaderCache/OrvaneLCIO.h"

#include "Internal/Support/LogCapture.h"
#include "Internal/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace orvane::io {
namespace {

// Copies the characters without a terminating zero, so "abcd" becomes 4 bytes and lengths can be
// compared directly.
std::vector<std::byte> Bytes(const std::string &text) {
    std::vector<std::byte> bytes(text.size());
    std::memcpy(bytes.data(), text.data(), text.size());
    return bytes;
}

// length() is what is left to read, not the total, so a partly read stream gives only its rest.
// The stream is at its end afterwards, and a second call would return an empty string.
std::string ReadAll(compute::BinaryStream &stream) {
    std::string text(stream.length(), '\0');
    stream.read(std::span<std::byte>{reinterpret_cast<std::byte *>(text.data()), text.size()});
    return text;
}

// Binary mode keeps the bytes as stored. A file that cannot be opened gives an empty string, so a
// comparison with real text fails instead of throwing.
std::string FileText(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A private library folder (for "renderer.ini"), a private user cache folder
// (the fallback location) and a runtime folder per test.
class ShaderCacheTest : public test::LibraryFolderTest {
protected:
    // The old value is copied into a string before setenv, which may invalidate the pointer getenv
    // returned. The new value is in place before the test body creates a cache.
    void SetUp() override {
        LibraryFolderTest::SetUp();
        const char *old = std::getenv("XDG_CACHE_HOME");
        hadXdg = old != nullptr;
        if (old) oldXdg = old;
        setenv("XDG_CACHE_HOME", userCache.path.c_str(), 1);
    }
    // The flag tells a variable that was set but empty from one that was not set: the first is
    // restored, the second removed.
    void TearDown() override {
        if (hadXdg) setenv("XDG_CACHE_HOME", oldXdg.c_str(), 1);
        else unsetenv("XDG_CACHE_HOME");
        LibraryFolderTest::TearDown();
    }
    fs::path Fallback(const char *name) const { return userCache.path / "orvane" / name; }
    std::string Configured(const std::string &name) const { return (work.path / name).string(); }

    test::TempFolder userCache;
    test::TempFolder work;
    test::TempFolder runtime;
    // Built from the runtime folder, so it must stay declared after it; members are initialized in
    // order of declaration and destroyed in reverse.
    compute::Context context{runtime.path};

private:
    bool hadXdg = false;
    std::string oldXdg;
};

TEST_F(ShaderCacheTest, ResolvesFoldersFromSettingsOrPrivateFallback) {
    struct Case {
        const char *name;
        std::string ini;                // empty: no "renderer.ini"
        std::string cache, data;        // expected folders
        std::vector<std::string> warned;  // texts that one warning must hold
    };
    // A regular file where a parent folder is needed makes creating "/sub" below it fail for every
    // user, even one whom permissions would not stop.
    const std::string blocker = work.Write("plainfile", "x");
    // A key without a value, like "DataDir=" in the second row, counts as not configured and falls
    // back without a warning. When both keys name one folder the cache gets it and the data moves
    // to its fallback, so the two stores never share a folder.
    const std::vector<Case> cases = {
        {"no settings file", "", Fallback("orvane_cache"), Fallback("orvane_data"), {}},
        {"configured and created with parents", "CacheDir=" + Configured("deep/er/cache") + "\nDataDir=\n",
         Configured("deep/er/cache"), Fallback("orvane_data"), {}},
        {"folder that cannot be made", "CacheDir=" + blocker + "/sub\n", Fallback("orvane_cache"),
         Fallback("orvane_data"), {"Failed to use configured directory '" + blocker + "/sub' for 'CacheDir'",
                                   "Falling back to temp directory."}},
        {"both keys naming one folder", "CacheDir=" + Configured("same") + "\nDataDir=" + Configured("same") + "\n",
         Configured("same"), Fallback("orvane_data"), {"for 'DataDir'"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The library folder lasts for the whole test, so the previous row's settings would
        // otherwise still apply to a row that has none.
        fs::remove(folder.path / "renderer.ini");
        if (!c.ini.empty()) WriteIni(c.ini);
        test::LogCapture log;
        {
            // The scope closes the stores before the next row, which may use the same fallback
            // folder; a folder still open in this process would not open again.
            OrvaneLCIO io{context};
            EXPECT_EQ(io.CacheFolder(), fs::path{c.cache});
            EXPECT_EQ(io.DataFolder(), fs::path{c.data});
            EXPECT_TRUE(fs::is_directory(c.cache));
            EXPECT_FALSE(io.write_shader_cache("probe", Bytes("abcd")).empty());
        }
        const std::string text = log.Text();
        // A row that expects no warning expects no log output at all.
        if (c.warned.empty()) {
            EXPECT_EQ(text, "");
        }
        for (const std::string &part : c.warned) EXPECT_NE(text.find(part), std::string::npos) << text;
    }
}

TEST_F(ShaderCacheTest, StoreRoundTrip) {
    OrvaneLCIO io{context};
    EXPECT_EQ(io.read_shader_cache("kernel_a"), nullptr);

    const fs::path returned = io.write_shader_cache("kernel_a", Bytes("0123456789"));
    EXPECT_EQ(returned, io.CacheFolder() / "kernel_a");
    EXPECT_FALSE(fs::exists(returned)) << "store entries are no files";

    auto stream = io.read_shader_cache("kernel_a");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->length(), 10u);
    EXPECT_EQ(stream->pos(), 0u);
    // Reading 4 of the 10 bytes moves pos to 4 and shrinks length to 6; the two always add up to
    // the size of the entry here.
    std::byte four[4];
    stream->read(four);
    EXPECT_EQ(stream->length(), 6u);
    EXPECT_EQ(stream->pos(), 4u);
    EXPECT_EQ(static_cast<char>(four[3]), '3');
    compute::BinaryBlob blob = stream->read(100); // clamped to what is left
    ASSERT_EQ(blob.size(), 6u);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(blob.data()), blob.size()), "456789");
    EXPECT_EQ(stream->length(), 0u);
    std::byte past[3] = {std::byte{7}, std::byte{7}, std::byte{7}};
    stream->read(past); // nothing left: zero-filled, not garbage
    EXPECT_EQ(past[0], std::byte{0});

    // Overwrite, empty value, and the two stores kept apart.
    io.write_shader_cache("kernel_a", Bytes("xy"));
    EXPECT_EQ(ReadAll(*io.read_shader_cache("kernel_a")), "xy");
    // An empty value cannot be told from an absent key: both read back as null.
    io.write_shader_cache("kernel_b", {});
    EXPECT_EQ(io.read_shader_cache("kernel_b"), nullptr);
    EXPECT_EQ(io.write_internal_shader("builtin", Bytes("data")), io.DataFolder() / "builtin");
    EXPECT_EQ(ReadAll(*io.read_internal_shader("builtin")), "data");
    EXPECT_EQ(io.read_shader_cache("builtin"), nullptr);
    EXPECT_EQ(io.read_internal_shader("kernel_a"), nullptr);
}

TEST_F(ShaderCacheTest, StreamsAndBlobsOwnTheirBytes) {
    auto io = std::make_unique<OrvaneLCIO>(context);
    io->write_shader_cache("k", Bytes("persist"));
    auto stream = io->read_shader_cache("k");
    compute::BinaryBlob blob = io->read_shader_cache("k")->read(3); // its stream is gone already
    // A stream or blob that only pointed into the store would dangle after the clear or the close,
    // so both must hold their own bytes.
    io->clear_shader_cache();
    io.reset(); // the store is closed too
    EXPECT_EQ(ReadAll(*stream), "persist");
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(blob.data()), blob.size()), "per");
}

TEST_F(ShaderCacheTest, SourceAndBytecodeFiles) {
    OrvaneLCIO io{context};
    const fs::path source = io.write_shader_source("a/b/c.src", Bytes("source text"));
    EXPECT_EQ(source, io.CacheFolder() / "a/b/c.src");
    EXPECT_EQ(FileText(source), "source text");
    EXPECT_EQ(ReadAll(*io.read_shader_source("a/b/c.src")), "source text");

    // Relative bytecode names resolve against the runtime folder, not the cache folder that
    // sources use; an absolute path is taken as it is.
    const fs::path relative = io.write_shader_bytecode("k.bin", Bytes("rel"));
    EXPECT_EQ(relative, runtime.path / "k.bin");
    EXPECT_EQ(ReadAll(*io.read_shader_bytecode("k.bin")), "rel");
    const std::string absolute = work.Write("abs.bin", "abs");
    EXPECT_EQ(ReadAll(*io.read_shader_bytecode(absolute)), "abs");
    // A drive letter and colon without a separator is a relative name.
    EXPECT_EQ(io.write_shader_bytecode("C:x.bin", Bytes("drive")), runtime.path / "C:x.bin");
    EXPECT_EQ(ReadAll(*io.read_shader_bytecode("C:x.bin")), "drive");
    EXPECT_EQ(io.read_shader_bytecode("missing.bin"), nullptr);

    // No temporary files are left beside what was written.
    size_t files = 0;
    // The two are "k.bin" and "C:x.bin". "abs.bin" lies in the work folder, and the read of
    // "missing.bin" must not create a file.
    for (const auto &entry : fs::recursive_directory_iterator(runtime.path)) files += entry.is_regular_file();
    EXPECT_EQ(files, 2u);

    // An existing empty file is a miss and can be written again at once.
    work.Write("empty.bin", "");
    EXPECT_EQ(io.read_shader_bytecode(work.Path("empty.bin")), nullptr);
    // A returned stream keeps writers out for as long as it lives, so a miss must leave no lock
    // behind or this write would wait forever.
    EXPECT_FALSE(io.write_shader_bytecode(work.Path("empty.bin"), Bytes("now")).empty());
    EXPECT_EQ(FileText(work.Path("empty.bin")), "now");
}

TEST_F(ShaderCacheTest, RefusedNamesAndFailedWritesReturnNoPath) {
    OrvaneLCIO io{context};
    test::LogCapture log;
    EXPECT_TRUE(io.write_shader_source("../escape.src", Bytes("x")).empty());
    // One ".." cancels "a" and the second climbs out of the folder, so looking only at the start
    // of a name is not enough to refuse it.
    EXPECT_TRUE(io.write_shader_bytecode("a/../../escape.bin", Bytes("x")).empty());
    EXPECT_FALSE(fs::exists(io.CacheFolder().parent_path() / "escape.src"));
    EXPECT_EQ(io.read_shader_source("../escape.src"), nullptr);

    const std::string file = work.Write("file", "x");
    EXPECT_TRUE(io.write_shader_bytecode(file + "/under/a/file", Bytes("x")).empty());
    EXPECT_NE(log.Text().find("Write file " + file + "/under/a/file failed."), std::string::npos) << log.Text();
    // The store does not take a key of 600 characters; the write reports that by an empty path, as
    // a failed file write does.
    EXPECT_TRUE(io.write_shader_cache(std::string(600, 'n'), Bytes("long key")).empty());
}

TEST_F(ShaderCacheTest, ClearEmptiesOnlyTheCache) {
    WriteIni("CacheDir=" + Configured("cache") + "\n");
    const std::string userFile = (work.path / "cache" / "user_notes.txt").string();
    // Made before the cache opens, so it counts as the user's. Clearing removes the generated file
    // inside it but keeps the folder, while "x" and "x/y", made by a write, go.
    fs::create_directories(work.path / "cache" / "user_folder");
    std::ofstream(userFile) << "mine";

    OrvaneLCIO io{context};
    io.write_shader_cache("k1", Bytes("one"));
    io.write_shader_cache("k2", Bytes("two"));
    io.write_internal_shader("builtin", Bytes("kept"));
    io.write_shader_source("x/y/z.src", Bytes("src"));
    io.write_shader_source("user_folder/gen.src", Bytes("src"));
    io.write_shader_bytecode("k.bin", Bytes("bytecode"));

    // Empties the cache store and deletes the written sources; the data store and the bytecode in
    // the runtime folder stay.
    io.clear_shader_cache();
    EXPECT_EQ(io.read_shader_cache("k1"), nullptr);
    EXPECT_EQ(io.read_shader_cache("k2"), nullptr);
    EXPECT_EQ(io.read_shader_source("x/y/z.src"), nullptr);
    EXPECT_FALSE(fs::exists(io.CacheFolder() / "x")) << "folders made for sources go once empty";
    EXPECT_FALSE(fs::exists(io.CacheFolder() / "user_folder/gen.src"));
    EXPECT_TRUE(fs::is_directory(io.CacheFolder() / "user_folder")) << "a folder that was there stays";
    EXPECT_EQ(FileText(userFile), "mine");
    EXPECT_EQ(ReadAll(*io.read_internal_shader("builtin")), "kept");
    EXPECT_EQ(ReadAll(*io.read_shader_bytecode("k.bin")), "bytecode");

    // The reopened store works.
    io.write_shader_cache("k3", Bytes("three"));
    EXPECT_EQ(ReadAll(*io.read_shader_cache("k3")), "three");
}

TEST_F(ShaderCacheTest, SecondCacheOnTheSameFoldersDegrades) {
    OrvaneLCIO first{context};
    first.write_shader_cache("k", Bytes("first"));
    test::LogCapture log;
    {
        // The first instance holds the folders, so this one still constructs but misses on reads
        // and returns no path on writes. The entry of the first stays untouched.
        OrvaneLCIO second{context};
        EXPECT_EQ(second.read_shader_cache("k"), nullptr);
        EXPECT_TRUE(second.write_shader_cache("k", Bytes("second")).empty());
    }
    EXPECT_NE(log.Text().find("already open in this process"), std::string::npos) << log.Text();
    EXPECT_EQ(ReadAll(*first.read_shader_cache("k")), "first");
}

TEST_F(ShaderCacheTest, ReadersShareAFileAndWritersWaitForThem) {
    OrvaneLCIO io{context};
    io.write_shader_bytecode("shared.bin", Bytes("version-1"));

    auto a = io.read_shader_bytecode("shared.bin");
    std::unique_ptr<compute::BinaryStream> b;
    // Joined at once, so a read that waited for the first stream would hang the test here.
    std::thread([&] { b = io.read_shader_bytecode("shared.bin"); }).join(); // does not wait for `a`
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);

    std::atomic<bool> written{false};
    std::thread writer([&] {
        io.write_shader_bytecode("shared.bin", Bytes("version-2"));
        written = true;
    });
    // The pause gives a writer that ignores the lock time to finish. A slow thread cannot fail the
    // check, since the writer may not finish before both streams are gone.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(written) << "the writer must wait for both readers";
    EXPECT_EQ(ReadAll(*a), "version-1");
    // The lock goes with the stream object, not with reading to its end: `a` is fully read by now
    // and still held the file.
    a.reset();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(written);
    EXPECT_EQ(ReadAll(*b), "version-1");
    b.reset();
    // Joining before `b` is released would deadlock, as the writer waits for that stream.
    writer.join();
    EXPECT_TRUE(written);
    EXPECT_EQ(ReadAll(*io.read_shader_bytecode("shared.bin")), "version-2");
}

TEST_F(ShaderCacheTest, ConcurrentReadersAndWritersSeeWholeFiles) {
    OrvaneLCIO io{context};
    // Different lengths and letters make any mixture visible: a cut-off large text or a small one
    // with leftover bytes equals neither string.
    const std::string small(1000, 's'), large(200000, 'L');
    // Both entries exist before the threads start, so a reader has no valid reason to find
    // nothing.
    io.write_shader_source("race.src", Bytes(small));
    io.write_shader_cache("race", Bytes(small));
    std::atomic<int> torn{0};
    std::vector<std::thread> threads;
    // Threads 0 and 2 write and threads 1 and 3 read, 60 rounds each, on the file and the store
    // entry alike.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 60; ++i) {
                if (t % 2 == 0) {
                    const std::string &text = (i % 2) ? large : small;
                    io.write_shader_source("race.src", Bytes(text));
                    io.write_shader_cache("race", Bytes(text));
                } else {
                    std::unique_ptr<compute::BinaryStream> streams[] = {io.read_shader_source("race.src"),
                                                                        io.read_shader_cache("race")};
                    for (auto &stream : streams) {
                        // A null stream becomes an empty string and so counts as torn: a
                        // replacement must never show a moment without the entry.
                        const std::string got = stream ? ReadAll(*stream) : std::string{};
                        if (got != small && got != large) ++torn;
                    }
                }
            }
        });
    for (auto &thread : threads) thread.join();
    EXPECT_EQ(torn, 0);
}

} // namespace
} // namespace orvane::io

namespace orvane::io {
namespace {

TEST_F(ShaderCacheTest, DeviceRecordsCompiledKernelsThroughIt) {
    OrvaneLCIO io{context};
    // The device gets a bare pointer to the cache, so the cache is declared first and outlives it.
    compute::Device device = context.create_device("cpu", compute::DeviceConfig{-1, &io});
    // The name given here is the key under which the compiled kernel is found in the cache store
    // below.
    auto shader = device.compile<1>([](compute::uint) {}, compute::ShaderOption{.name = "cache_probe_kernel"});
    auto record = io.read_shader_cache("cache_probe_kernel");
    ASSERT_NE(record, nullptr);
    EXPECT_NE(ReadAll(*record).find("name=cache_probe_kernel"), std::string::npos);
}

} // namespace
} // namespace orvane::io

/*
 * Exercises the in-memory and file streams through the same read, write and position calls, mostly
 * at the edges: reads past the end, a second close, a file that cannot be opened and a device that
 * refuses data. Failures are expected as std::runtime_error with a fixed text. The streams differ
 * after a failed read: the memory stream can carry on from its old position, while the file stream
 * keeps throwing.
 */
#include "Scene/Files/DataStream.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace orvane {
namespace {

using ::testing::HasSubstr;

TEST(MemoryDataStream, ReadsUpToTheEndAndNoFurther) {
    std::vector<uint8_t> bytes;
    MemoryDataStream stream(bytes);
    const uint8_t data[7] = {1, 2, 3, 4, 5, 6, 7};
    stream.write(data, 4);
    stream.write(data + 4, 3);
    ASSERT_EQ(bytes, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7}));
    // Writing does not move the read position, so the seven bytes just appended are still to be
    // read.
    EXPECT_EQ(stream.remaining(), 7u);

    uint8_t out[8] = {};
    try {
        stream.read(out, 8);
        FAIL();
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "Read beyond memory stream size");
    }
    EXPECT_EQ(stream.readPosition(), 0u) << "a failed read leaves the position";
    EXPECT_EQ(out[0], 0) << "and copies nothing";
    EXPECT_THROW(stream.read(out, UINT64_MAX), std::runtime_error) << "a huge size cannot wrap the check";
    stream.read(out, 7);
    EXPECT_EQ(out[6], 7);
    EXPECT_EQ(stream.remaining(), 0u);
    // Reading zero bytes at the end is allowed; asking for a single byte there throws.
    stream.read(out, 0);
    EXPECT_THROW(stream.read(out, 1), std::runtime_error);
}

// Gives each test its own temporary path, built from the process id and test name, so that
// parallel runs do not collide. Removing a path that was never created just returns false, so
// teardown also suits the missing-file test.
class FileDataStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = (std::filesystem::temp_directory_path() /
                ("orvane_datastream_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                   .string();
    }
    void TearDown() override { std::filesystem::remove(path); }
    std::string path;
};

TEST_F(FileDataStreamTest, WritesAndReadsBack) {
    {
        FileDataStream out(path, std::ios::out | std::ios::binary);
        const char text[] = "abcdefgh";
        // Eight bytes leave out the terminating null of the array, which is why the file size read
        // back below is 8 and not 9.
        out.write(text, 8);
        EXPECT_TRUE(out.close_stream());
        EXPECT_TRUE(out.close_stream()) << "closing twice is harmless";
    }
    FileDataStream in(path, std::ios::in | std::ios::binary);
    EXPECT_EQ(in.remaining(), 8u);
    char got[8] = {};
    in.read(got, 3);
    EXPECT_EQ(in.readPosition(), 3u);
    EXPECT_EQ(in.remaining(), 5u);
    in.read(got + 3, 5);
    EXPECT_EQ(std::string(got, 8), "abcdefgh");
}

// A short read throws at once, with a read message; it does not pass for a
// successful read and wait for the next one.
TEST_F(FileDataStreamTest, ShortReadThrowsAtOnce) {
    {
        std::ofstream out(path, std::ios::binary);
        out << "1234";
    }
    // The file holds 4 bytes and the read asks for 10. Both modes must end in the same error,
    // whether or not the stream knows the size beforehand.
    const struct {
        int mode;
        const char *what;
    } modes[] = {
        {std::ios::in | std::ios::binary, "read-only (size known)"},
        {std::ios::in | std::ios::out | std::ios::binary, "read-write (size unknown)"},
    };
    for (const auto &m : modes) {
        SCOPED_TRACE(m.what);
        FileDataStream in(path, m.mode);
        char buffer[10];
        try {
            in.read(buffer, 10);
            FAIL();
        } catch (const std::runtime_error &e) {
            EXPECT_THAT(e.what(), HasSubstr("Failed to read from file"));
            EXPECT_THAT(e.what(), ::testing::Not(HasSubstr("write")));
        }
        // Even one byte, which the file does have, is refused once a read has failed.
        EXPECT_THROW(in.read(buffer, 1), std::runtime_error);
    }
}

TEST_F(FileDataStreamTest, MissingFileFailsToOpen) {
    try {
        FileDataStream in(path + ".missing", std::ios::in | std::ios::binary);
        FAIL();
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "Failed to open file");
    }
}

// Linux's /dev/full opens normally but fails writes as if the disk were full. A small block could
// sit in the stream's buffer and fail only at a later flush, so the block is 1 MiB to make write
// itself hit the error.
TEST(FileDataStream, WriteFailureIsReported) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    FileDataStream out("/dev/full", std::ios::out | std::ios::binary);
    const std::vector<uint8_t> block(1 << 20, 1); // larger than the stream's buffer
    try {
        out.write(block.data(), block.size());
        FAIL();
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "Failed to write to file");
    }
}

} // namespace
} // namespace orvane

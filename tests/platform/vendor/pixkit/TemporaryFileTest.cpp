// Files written under their temporary name: what a killed writer leaves is
// taken over by the next writer and removed by the next open; a live
// writer's file is left alone, and two live writers never share one.
// (A killed writer is a file at the temporary name that nobody holds: the
// kernel drops the lock of a process that dies.)
#include "pixkit/TemporaryFile.h"

#include "Internal/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace orvane::image {
namespace {

class TemporaryFileTest : public test::TempFolderTest {
protected:
    std::string Read(const std::string &path) const {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    void Write(const std::string &path, const std::string &text) const {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    }
    std::string Destination() const { return Path("frame.exr"); }
};

TEST_F(TemporaryFileTest, TheTemporaryNameIsHiddenAndKeepsTheExtension) {
    EXPECT_EQ(std::filesystem::path(TemporaryName(Destination())).filename(), ".frame.partial.exr");
    TemporaryFile file(Destination());
    ASSERT_TRUE(file.Valid()) << file.Error();
    EXPECT_EQ(file.Path(), TemporaryName(Destination()));
}

TEST_F(TemporaryFileTest, TheNextOpenRemovesAKilledWritersLeftover) {
    Write(Destination(), "whole");
    Write(TemporaryName(Destination()), "half a fr");
    RemoveLeftover(Destination());
    EXPECT_FALSE(std::filesystem::exists(TemporaryName(Destination())));
    EXPECT_EQ(Read(Destination()), "whole");
    EXPECT_EQ(FileCount(), 1u);
    RemoveLeftover(Destination()); // nothing left to remove
    EXPECT_EQ(FileCount(), 1u);
}

TEST_F(TemporaryFileTest, TheNextWriterTakesTheLeftoverOver) {
    Write(TemporaryName(Destination()), "half a frame from a killed writer");
    {
        TemporaryFile file(Destination());
        ASSERT_TRUE(file.Valid()) << file.Error();
        EXPECT_EQ(file.Path(), TemporaryName(Destination()));
        EXPECT_EQ(Read(file.Path()), "") << "taken over empty";
        Write(file.Path(), "new frame");
        std::string error;
        ASSERT_TRUE(file.Commit(error)) << error;
    }
    EXPECT_EQ(Read(Destination()), "new frame");
    EXPECT_EQ(FileCount(), 1u);
}

TEST_F(TemporaryFileTest, AWriteInProgressIsNeitherRemovedNorShared) {
    std::string error;
    {
        TemporaryFile first(Destination());
        ASSERT_TRUE(first.Valid()) << first.Error();
        Write(first.Path(), "first");
        RemoveLeftover(Destination());
        EXPECT_EQ(Read(first.Path()), "first") << "a live writer's file stays";

        TemporaryFile second(Destination());
        ASSERT_TRUE(second.Valid()) << second.Error();
        EXPECT_NE(second.Path(), first.Path());
        Write(second.Path(), "second");
        ASSERT_TRUE(second.Commit(error)) << error;
        EXPECT_EQ(Read(first.Path()), "first");
        ASSERT_TRUE(first.Commit(error)) << error;
    }
    EXPECT_EQ(Read(Destination()), "first");
    EXPECT_EQ(FileCount(), 1u);
}

TEST_F(TemporaryFileTest, AnUncommittedWriteLeavesNothing) {
    Write(Destination(), "old");
    {
        TemporaryFile file(Destination());
        Write(file.Path(), "abandoned");
    }
    EXPECT_EQ(Read(Destination()), "old");
    EXPECT_EQ(FileCount(), 1u);
}

TEST_F(TemporaryFileTest, AFolderThatCannotBeWrittenIsAnError) {
    TemporaryFile file(Path("no/such/folder/frame.exr"));
    EXPECT_FALSE(file.Valid());
    EXPECT_NE(file.Error().find("frame.partial.exr"), std::string::npos) << file.Error();
    std::string error;
    EXPECT_FALSE(file.Commit(error));
    EXPECT_FALSE(error.empty());
}

} // namespace
} // namespace orvane::image

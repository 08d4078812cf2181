/*
 * Round-trips a grid through a file: NanoVDB's own writer saves a fog sphere, LoadNanoVDB reads it
 * back, and the record is compared with the handle still in memory. The second test feeds the
 * loader a missing, a garbage and a halved file and expects a refusal each time. Both tests read
 * LastError for the reason, while the suite's handler swallows the reports.
 */
#include "pixkit/Error.h"
#include "pixkit/NanoVDB.h"

#include "Internal/Support/TempFolder.h"

#include <nanovdb/util/IO.h>
#include <nanovdb/util/Primitives.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

namespace orvane::image {
namespace {

class NanoVDB : public test::TempFolderTest {
protected:
    static void SetUpTestSuite() { SetErrorHandler([](const char *) {}); }
    static void TearDownTestSuite() { SetErrorHandler(nullptr); }
};

TEST_F(NanoVDB, LoadsTheGridBytesAndItsWorldBox) {
    // A fog sphere of radius 10 voxels of size 0.5 around (1, 2, 3).
    auto handle = nanovdb::createFogVolumeSphere<float>(10.0f, nanovdb::Vec3f(1.0f, 2.0f, 3.0f), 0.5, 3.0, nanovdb::Vec3d(0.0),
                                                        "density");
    ASSERT_TRUE(handle);
    const std::string path = Path("sphere.nvdb");
    nanovdb::io::writeGrid(path, handle);

    RawNanoVDBData grid{};
    ASSERT_TRUE(LoadNanoVDB(path, grid)) << LastError();
    ASSERT_EQ(grid.buffer.size(), handle.size());
    // Comparing handle.size() bytes is in bounds only because the ASSERT above stops the test when
    // the sizes differ.
    EXPECT_EQ(std::memcmp(grid.buffer.data(), handle.data(), handle.size()), 0);
    const auto &box = handle.gridMetaData()->worldBBox();
    for (int i = 0; i < 3; ++i) {
        // The grid's box is cast to float before comparing, as the record's bounds are checked in
        // single precision.
        EXPECT_FLOAT_EQ(grid.boundsMin[i], float(box.min()[i])) << i;
        EXPECT_FLOAT_EQ(grid.boundsMax[i], float(box.max()[i])) << i;
        EXPECT_LT(grid.boundsMin[i], grid.boundsMax[i]) << i;
    }
    // The sphere of radius 10 (world units) around (1, 2, 3) fits the box.
    EXPECT_LE(grid.boundsMin[0], 1.0f - 9.0f);
    EXPECT_GE(grid.boundsMax[2], 3.0f + 9.0f);
    EXPECT_EQ(grid.gridName, "density");
    EXPECT_EQ(grid.gridType, uint32_t(nanovdb::GridType::Float));
    EXPECT_GT(grid.voxelCount, 0u);
}

TEST_F(NanoVDB, MissingAndDamagedFilesFail) {
    // One record serves all three failing loads, so the name check at the end covers each of them.
    RawNanoVDBData grid{};
    grid.gridName = "untouched";
    EXPECT_FALSE(LoadNanoVDB(Path("none.nvdb"), grid));
    EXPECT_NE(LastError().find("none.nvdb"), std::string::npos);

    // The temporary stream closes at the end of this statement, so the bytes are on file before
    // the load.
    std::ofstream(Path("garbage.nvdb"), std::ios::binary) << std::string(512, 'x');
    EXPECT_FALSE(LoadNanoVDB(Path("garbage.nvdb"), grid));
    EXPECT_NE(LastError().find("garbage.nvdb"), std::string::npos) << LastError();

    auto handle = nanovdb::createFogVolumeSphere<float>(4.0f);
    nanovdb::io::writeGrid(Path("whole.nvdb"), handle);
    std::ifstream whole(Path("whole.nvdb"), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
    // Unlike the garbage, this half keeps a valid beginning, so the loader has to notice that the
    // rest is absent.
    std::ofstream(Path("cut.nvdb"), std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    EXPECT_FALSE(LoadNanoVDB(Path("cut.nvdb"), grid));
    EXPECT_EQ(grid.gridName, "untouched") << "a failed load leaves the record alone";
}

} // namespace
} // namespace orvane::image

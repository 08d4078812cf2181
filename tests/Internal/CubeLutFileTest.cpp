/*
 * Covers the reading of .cube colour tables: text lines are sorted into keywords, comments and
 * rows of three numbers, and the kept rows become a cube of texels in file order. The edge length
 * is the whole cube root of the number of rows, whatever size the header declares, and rows beyond
 * the full cube are dropped. The domain and input range lines do not rescale the values.
 */
#include "Internal/CubeLutFile.h"

#include "Internal/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <sstream>

namespace orvane {
namespace {

TEST(CubeLutFile, IntegerCubeRoot) {
    // The root is rounded down: 35936 is one short of 33^3 = 35937 and gives 32, while 35940 is
    // three above and still gives 33. Neighbours of exact cubes catch a floating-point root that
    // lands just on the wrong side.
    const std::pair<size_t, uint32_t> cases[] = {{0, 0},  {1, 1},     {7, 1},         {8, 2},
                                                 {26, 2}, {27, 3},    {1024, 10},     {35937, 33},
                                                 {35940, 33}, {35936, 32}, {8000000, 200}, {7999999, 199}};
    for (const auto &[count, root] : cases) EXPECT_EQ(IntegerCubeRoot(count), root) << count;
}

TEST(CubeLutFile, KeywordsCommentsAndRowsAreClassifiedAtTheLineStart) {
    test::TempFolder folder;
    const std::string path = folder.Write("grade.cube", "TITLE \"test\"\n"
                                                        "# comment\n"
                                                        "LUT_3D_SIZE 2\n"
                                                        "DOMAIN_MIN 0 0 0\n"
                                                        "DOMAIN_MAX 2 2 2\n"
                                                        "LUT_3D_INPUT_RANGE 0 1\n"
                                                        "0.1 0.2 0.3 0.4\n" // a fourth number is ignored
                                                        "0.1 0.2\n"         // two numbers: dropped
                                                        "  # indented comment\n"
                                                        "\n"
                                                        "1 0 0\r\n"
                                                        "0 1 0\n"
                                                        "1 1 0\n"
                                                        "0 0 1\n"
                                                        "1e0 0 1 trailing\n"
                                                        "0 1 1\n"
                                                        "1 1 1\n"
                                                        "5 5 5\n"); // the ninth row: beyond 2^3, ignored
    const auto lut = ReadCubeLut(path);
    ASSERT_TRUE(lut);
    EXPECT_EQ(lut->size, 2u);
    ASSERT_EQ(lut->texels.size(), 8u);
    EXPECT_EQ(lut->texels[0].x, 0.1f);
    EXPECT_EQ(lut->texels[0].y, 0.2f);
    EXPECT_EQ(lut->texels[0].z, 0.3f);
    const float expected[8][3] = {{0.1f, 0.2f, 0.3f}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0},
                                  {0, 0, 1},          {1, 0, 1}, {0, 1, 1}, {1, 1, 1}};
    // Index 0 was compared above. The two-number row is dropped whole, so the next valid row, 1 0
    // 0, takes index 1 without a gap.
    for (int i = 1; i < 8; ++i) {
        EXPECT_EQ(lut->texels[i].x, expected[i][0]) << i;
        EXPECT_EQ(lut->texels[i].y, expected[i][1]) << i;
        EXPECT_EQ(lut->texels[i].z, expected[i][2]) << i;
    }
}

TEST(CubeLutFile, OneDimensionalTablesAreReadAsCubes) {
    test::TempFolder folder;
    std::ostringstream text;
    text << "LUT_1D_SIZE 1024\n";
    for (int i = 0; i < 1024; ++i) text << i << " 0 0\n";
    const auto lut = ReadCubeLut(folder.Write("one.cube", text.str()));
    ASSERT_TRUE(lut);
    EXPECT_EQ(lut->size, 10u);
    ASSERT_EQ(lut->texels.size(), 1000u);
    // 1024 rows fill a cube of 10^3 = 1000, so rows 1000 to 1023 are left out and the last texel
    // comes from row 999.
    EXPECT_EQ(lut->texels.back().x, 999.0f);
}

TEST(CubeLutFile, MissingFileAndFileWithoutRows) {
    test::TempFolder folder;
    EXPECT_FALSE(ReadCubeLut((folder.path / "missing.cube").string()));
    const auto empty = ReadCubeLut(folder.Write("empty.cube", "TITLE \"nothing\"\nLUT_3D_SIZE 33\n"));
    // A readable file without rows gives a value of size 0, unlike a missing file, so a caller has
    // to check the size as well.
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->size, 0u);
    EXPECT_TRUE(empty->texels.empty());
}

} // namespace
} // namespace orvane

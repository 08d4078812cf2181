// From a volume shape's file name to its NanoVDB grid files: the frame
// number, the files that belong to a VDB file, their asset names and the
// start of the converter with an argument vector.

#include "translator/NanoVDBFiles.h"

#include "Internal/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <tuple>
#include <fstream>
#include <sys/stat.h>

namespace orvane::test {
namespace {

using namespace orvane_maya;

// The number is written as it is, without padding to the length of the run: "####" with frame 7
// gives "7" and not "0007". A later run stays, so "a#b#" becomes "a5b#", and a path without hashes
// comes back unchanged.
TEST(NanoVDBFiles, FrameNumberReplacesTheFirstRunOfHashes) {
    struct Case {
        std::string path;
        int frame;
        std::string expected;
    };
    const Case cases[] = {
        {"smoke.####.vdb", 7, "smoke.7.vdb"},     {"smoke.####.vdb", -3, "smoke.-3.vdb"},
        {"smoke.#.vdb", 12345, "smoke.12345.vdb"}, {"a#b#.vdb", 5, "a5b#.vdb"},
        {"smoke.vdb", 9, "smoke.vdb"},             {"", 1, ""},
        {"C:/Sim/Smoke.####.VDB", 12, "C:/Sim/Smoke.12.VDB"},
    };
    for (const Case &c : cases) EXPECT_EQ(replaceFrameNumber(c.path, c.frame), c.expected) << c.path;
}

// Folders are skipped by looking behind the last slash or backslash, so the ".vdb" in "/a.vdb/"
// does not count. Without a match the whole path is the base, which also covers names shorter than
// the extension, such as ".vd".
TEST(NanoVDBFiles, TheBaseEndsAtTheFirstVdbOfTheFileNameInAnyCase) {
    const std::pair<std::string, std::string> cases[] = {
        {"/sim/Smoke.12.VDB", "/sim/Smoke.12"},
        {"/sim/smoke.vdb", "/sim/smoke"},
        {"/a.vdb/smoke.vdb", "/a.vdb/smoke"},
        {"c:\\a.vdb\\smoke.vdb", "c:\\a.vdb\\smoke"},
        {"/sim/smoke.vdb.old", "/sim/smoke"},
        {"/sim/smoke.abc", "/sim/smoke.abc"},
        {".vd", ".vd"},
    };
    for (const auto &[path, base] : cases) EXPECT_EQ(vdbBase(path), base) << path;
    EXPECT_EQ(findVdbExtension("smoke.abc"), std::string::npos);
    // The result is the position of the dot, so the part before it is the base.
    EXPECT_EQ(findVdbExtension("x.Vdb"), 1u);
}

TEST(NanoVDBFiles, AssetNamesFollowFolderStemAndGrid) {
    // The asset name is the VDB base, a slash and the grid name. Dots inside the grid name stay,
    // as in "a.b". In "smoke.nanovdb" one dot serves both as the end of the base and as the start
    // of the suffix, and the grid is then called "nanovdb".
    const std::tuple<std::string, std::string, std::string> named[] = {
        {"c:/sim/smoke.0012.density.nanovdb", "c:/sim/smoke.0012.vdb", "c:/sim/smoke.0012/density"},
        {"c:/sim/smoke.a.b.nanovdb", "c:/sim/smoke.vdb", "c:/sim/smoke/a.b"},
        {"c:/sim/smoke.nanovdb", "c:/sim/smoke.vdb", "c:/sim/smoke/nanovdb"},
    };
    for (const auto &[file, vdb, name] : named) EXPECT_EQ(transformNanoVDBName(file, vdb), name) << file;

    // A bare "nanovdb" fails on the format because no dot precedes it. "xsmoke" contains the base
    // but does not start with it, so the comparison has to begin at the start of the file name.
    const std::pair<std::string, std::string> failing[] = {
        {"c:/sim/fire.density.nanovdb", "NanoVDB file does not match the reference VDB base name"},
        {"c:/sim/smoke.density.nvdb", "NanoVDB file does not follow the 'baseName.gridName.nanovdb' format"},
        {"c:/sim/nanovdb", "NanoVDB file does not follow the 'baseName.gridName.nanovdb' format"},
        {"c:/sim/xsmoke.density.nanovdb", "NanoVDB file does not match the reference VDB base name"},
    };
    for (const auto &[file, message] : failing) {
        try {
            transformNanoVDBName(file, "c:/sim/smoke.vdb");
            // Reached only when no exception came; without it a name that was wrongly accepted
            // would pass unnoticed.
            ADD_FAILURE() << file << " was named";
        } catch (const std::invalid_argument &e) {
            EXPECT_EQ(e.what(), message) << file;
        }
    }
}

class NanoVDBListing : public ::testing::Test {
protected:
    // The temporary stream is closed at the end of the statement, so the file is complete before a
    // listing reads the folder.
    void Touch(const std::string &name) { std::ofstream(folder.Path(name)) << "x"; }
    TempFolder folder;
};

TEST_F(NanoVDBListing, OnlyTheGridFilesOfTheVdbFileAreAppended) {
    // Near misses surround the two wanted files: "smoke2" shares the first letters but has no dot
    // after the base, and others differ in case or lack a grid name.
    for (const char *name : {"smoke.density.nanovdb", "smoke.temperature.nanovdb", "smoke2.density.nanovdb",
                             "smoke.vdb", "smoke.heat.NANOVDB", "nanovdb", "Smoke.fuel.nanovdb"})
        Touch(name);
    // A folder with a perfect grid file name must not be taken for a file.
    std::filesystem::create_directory(folder.Path("smoke.x.nanovdb"));
    const std::string dir = folder.path.string();

    std::vector<std::string> found{"kept"};
    findMatchingNanoVDBs(dir + "/smoke.vdb", found);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0], "kept") << "appended, never cleared";
    // The order of a directory listing is not specified, so the result is sorted before it is
    // compared. The sort starts after "kept" to leave that entry first.
    std::sort(found.begin() + 1, found.end());
    EXPECT_EQ(found[1], dir + "/smoke.density.nanovdb");
    EXPECT_EQ(found[2], dir + "/smoke.temperature.nanovdb");

    // The listing keeps a bare "nanovdb" and drops other cases; the matching
    // then drops the bare name.
    std::vector<std::string> listed = getFilesInDirectory(dir, "nanovdb");
    std::sort(listed.begin(), listed.end());
    // Sorting is by byte, which puts the capital S before the small letters.
    const std::vector<std::string> expected{"Smoke.fuel.nanovdb", "nanovdb", "smoke.density.nanovdb",
                                            "smoke.temperature.nanovdb", "smoke2.density.nanovdb"};
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(getFilesInDirectory(dir, "").size(), 7u) << "every file, no folder";

    // The case of the VDB path is kept: "Smoke" finds only its own file.
    std::vector<std::string> upper;
    // The extension matches in any case, but the base is compared exactly, so ".VDB" is found
    // while the "smoke" files are not.
    findMatchingNanoVDBs(dir + "/Smoke.VDB", upper);
    EXPECT_EQ(upper, std::vector<std::string>{dir + "/Smoke.fuel.nanovdb"});
}

TEST_F(NanoVDBListing, AMissingFolderListsNothing) {
    testing::internal::CaptureStderr();
    std::vector<std::string> found;
    findMatchingNanoVDBs(folder.Path("gone") + "/smoke.vdb", found);
    const std::string errors = testing::internal::GetCapturedStderr();
    // A folder that cannot be opened is reported on stderr and raises no exception; the caller
    // sees an unchanged list.
    EXPECT_TRUE(found.empty());
    EXPECT_NE(errors.find("Error: Unable to open directory " + folder.Path("gone")), std::string::npos);
}

TEST_F(NanoVDBListing, TheProgramGetsEachArgumentIntactWithoutAShell) {
    // A stand-in program that writes its arguments, one per line, and exits
    // with 3; arguments a shell would split, quote or run stay whole.
    const std::string out = folder.Path("arguments.txt");
    const std::string program = folder.Write("echo-args", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                                                              out + "\"\nexit 3\n");
    // A freshly written file is not executable, and without this bit the program could not be
    // started.
    ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
    const std::vector<std::string> arguments{folder.Path("it's a \"dir\"/smoke.vdb"), "a; touch " + folder.Path("ran"),
                                             "$(id)"};
    // The call returns the program's own exit code, and only after the program has ended, since
    // its output file is read straight afterwards.
    EXPECT_EQ(executeProgram(program, arguments), 3);
    std::ifstream in(out);
    std::vector<std::string> received;
    for (std::string line; std::getline(in, line);) received.push_back(line);
    EXPECT_EQ(received, arguments);
    // The second argument would create this file if a shell ever ran it.
    EXPECT_FALSE(std::filesystem::exists(folder.Path("ran")));

    testing::internal::CaptureStderr();
    // -1 cannot be confused with an exit code, which lies between 0 and 255.
    EXPECT_EQ(executeProgram(folder.Path("no-such-program"), {}), -1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Error: Failed to start program. "), std::string::npos);
}

TEST(NanoVDBFiles, TheConverterLiesInTheUtilityFolderBesideThePlugin) {
    const std::filesystem::path directory = getPluginDirectory();
    // The check reads the real disk, so the plugin and its utility folder have to be laid out
    // before this test runs.
    EXPECT_TRUE(std::filesystem::exists(directory / "libOrvaneMaya.so")) << directory;
    EXPECT_TRUE(std::filesystem::exists(directory / "utility" / "nanoconv")) << directory;
}

TEST(NanoVDBFiles, EndsWithComparesTheLastBytes) {
    // "nanovdb" is one character shorter than ".nanovdb", so the length has to be compared before
    // the bytes. An empty suffix ends every text.
    const std::tuple<std::string, std::string, bool> cases[] = {
        {"a.nanovdb", ".nanovdb", true}, {"nanovdb", ".nanovdb", false}, {"x", "", true}, {"", "x", false}};
    for (const auto &[text, suffix, expected] : cases) EXPECT_EQ(ends_with(text, suffix), expected) << text;
}

} // namespace
} // namespace orvane::test

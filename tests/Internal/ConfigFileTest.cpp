/*
 * Writes small ini files and checks how ConfigFile splits them into raw text entries, then reads
 * the same file through Configuration to show where the two differ. Both take the last of repeated
 * keys, but Configuration cuts the note after ';' and has no entry for '#hash' or the empty key.
 */
#include "Internal/ConfigFile.h"

#include "Internal/Configuration.h"
#include "Internal/Support/TempFolder.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using ConfigFileTest = test::LibraryFolderTest;

TEST_F(ConfigFileTest, KeepsTextAndDiffersFromTheTypedReader) {
    WriteIni("; comment\n"
             "#hash = 1\n"
             "  CameraType = ThinLens  \r\n"
             "LUT = grade.cube ; note\n"
             " = empty key\n"
             "count = 3\n"
             "count = 4\n"
             "no equals\n");
    ConfigFile file("renderer.ini");
    ASSERT_TRUE(file.Valid());
    EXPECT_EQ(file["CameraType"], "ThinLens");
    EXPECT_EQ(file["LUT"], "grade.cube ; note") << "no end-of-line comments";
    EXPECT_EQ(file["#hash"], "1") << "'#' starts no comment";
    EXPECT_EQ(file[""], "empty key");
    EXPECT_EQ(file["count"], "4");
    // CameraType, LUT, #hash, the empty key and count: the repeated count shares one entry, and
    // the line without '=' adds none.
    EXPECT_EQ(file.entries.size(), 5u);
    EXPECT_EQ(file["absent"], "");
    EXPECT_EQ(file.entries.count("absent"), 0u) << "operator[] never inserts";

    // The typed reader of the same file.
    Configuration c;
    c.parse("renderer.ini");
    EXPECT_EQ(c.getString("LUT", ""), "grade.cube");
    EXPECT_EQ(c.getInt("#hash", -1), -1);
    EXPECT_EQ(c.getString("", "absent"), "absent");
    EXPECT_EQ(c.getInt("count", 0), 4);
}

TEST_F(ConfigFileTest, MissingOrEntrylessFilesAreInvalid) {
    EXPECT_FALSE(ConfigFile("missing.ini").Valid());
    WriteIni("; only comments\n\nno equals sign\n");
    ConfigFile file("renderer.ini");
    EXPECT_FALSE(file.Valid());
    EXPECT_TRUE(file.entries.empty());
    WriteIni("   = x\n");
    EXPECT_TRUE(ConfigFile("renderer.ini").Valid()) << "an entry under the empty key makes it valid";
}

} // namespace
} // namespace orvane

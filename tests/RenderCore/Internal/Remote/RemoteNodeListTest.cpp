/*
 * Checks how node list text becomes endpoints, first on literal strings and then on files in a
 * temporary folder. The parser keeps line order, fills in a default port and throws on a port it
 * cannot use. The file reader builds on the same format, but reports an unreadable path as an
 * empty optional plus a log line, so the log capture has to exist before the read.
 */
#include "RenderCore/Internal/Remote/RemoteNodeList.h"

#include "Internal/Support/TempFolder.h"
#include "Internal/Utility/FileUtils.h"
#include "RenderCore/Support/RemoteFakeNode.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

namespace orvane::remote {
namespace {

using net::Endpoint;

struct ListCase {
    const char *name;
    std::string text;
    std::vector<Endpoint> expected;
};

TEST(RemoteNodeList, ParsesEntriesInFileOrder) {
    // Text after the port is ignored: "nodeC:9001 spare box" gives port 9001. Leading blanks and a
    // carriage return never become part of a host name.
    const ListCase cases[] = {
        {"documented example", "# comment\n   nodeA\nnodeB:9000\n\nnodeC:9001 spare box\n",
         {{"nodeA", 8080}, {"nodeB", 9000}, {"nodeC", 9001}}},
        {"blank and indented comment lines", " \t\r\n\t# off\n\n  10.0.0.9:81\n", {{"10.0.0.9", 81}}},
        {"CRLF line ends", "nodeA\r\nnodeB:9000\r\n", {{"nodeA", 8080}, {"nodeB", 9000}}},
        {"blank and sign before the port", "host: +8081", {{"host", 8081}}},
        {"no final line end", "last", {{"last", 8080}}},
        {"empty file", "", {}},
    };
    for (const ListCase &c : cases) EXPECT_EQ(ParseNodeListText(c.text), c.expected) << c.name;
}

TEST(RemoteNodeList, DefaultPortIsTheCallers) {
    EXPECT_EQ(ParseNodeListText("a\nb:7\n", 4242), (std::vector<Endpoint>{{"a", 4242}, {"b", 7}}));
}

TEST(RemoteNodeList, RejectsPortsNobodyMeant) {
    // No digit comes first after the colon and blanks, so there is no number at all; the 9 in "x9"
    // does not count.
    const char *noDigits[] = {"host:abc", "host:", "host: x9"};
    for (const char *text : noDigits) EXPECT_THROW(ParseNodeListText(text), std::invalid_argument) << text;
    // The low 16 bits of 74616 are 9080: such a line must not quietly reach
    // another port.
    const char *outOfRange[] = {"host:74616", "host:0", "host:-1", "host:99999999999999999999"};
    // 0 and -1 convert but are no usable ports; the twenty nines overflow even 64 bits and must
    // end in the same exception type.
    for (const char *text : outOfRange) EXPECT_THROW(ParseNodeListText(text), std::out_of_range) << text;
}

TEST(RemoteNodeList, FileIsReadBesideTheLibrary) {
    test::TempFolder folder;
    utility::OverrideLibraryDirectory(folder.path.string());
    EXPECT_EQ(DefaultNodeListPath(), folder.Path("render_nodes.txt"));
    utility::OverrideLibraryDirectory("");
    EXPECT_EQ(std::filesystem::path(DefaultNodeListPath()).parent_path().string(), utility::GetLibraryDirectory());
}

TEST(RemoteNodeList, FileLogsWhatItRead) {
    test::TempFolder folder;
    const std::string path = folder.Write("render_nodes.txt", "# c\n   nodeA\nnodeB:9000\n\nnodeC:9001 x\n");
    test::RemoteLogCapture log;
    const auto entries = ParseNodeListFile(path);
    ASSERT_TRUE(entries.has_value());
    EXPECT_EQ(entries->size(), 3u);
    EXPECT_TRUE(log.Has("[remote] parsed 3 nodes from " + path + "\n")) << log.Text();
}

TEST(RemoteNodeList, UnreadableFileGivesNothing) {
    test::TempFolder folder;
    test::RemoteLogCapture log;
    const std::string missing = folder.Path("render_nodes.txt");
    EXPECT_FALSE(ParseNodeListFile(missing).has_value());
    EXPECT_TRUE(log.Has("error: [remote] failed to open " + missing)) << log.Text();
    // A folder of that name is no list either (and not an empty one).
    std::filesystem::create_directory(missing);
    // On Linux a folder can be opened for reading and fails only at the read itself, so a check of
    // the open alone would miss this.
    EXPECT_FALSE(ParseNodeListFile(missing).has_value());
}

} // namespace
} // namespace orvane::remote

/*
 * Runs PlyReader over PLY text and bytes held in strings, in its fixed order of calls: parse the
 * header, request groups of float properties, read the body, then fetch each group by the handle
 * its request returned. The rejection tests go through ErrorOf, which turns that sequence into an
 * error text and compares fragments of it. The last test reads the same vertices in three formats
 * and expects equal results.
 */
#include "Scene/Files/PlyReader.h"

#include "Scene/Files/PlySupport.h"

#include <gtest/gtest.h>

#include <sstream>

namespace orvane {
namespace {

// The error text of parsing a header and, when given, requesting properties
// of "vertex" and reading the body; "" when everything succeeds.
std::string ErrorOf(const std::string &file, const std::vector<std::string> &request = {}) {
    std::istringstream in(file);
    PlyReader ply;
    // One handler covers the three stages, so a test tells by the text which one failed.
    // Exceptions other than std::runtime_error escape and fail the test.
    try {
        ply.ParseHeader(in);
        // Without a request the body is still read, so the skipping of unrequested data is checked
        // too.
        if (!request.empty()) ply.RequestFloatProperties("vertex", request);
        ply.Read(in);
    } catch (const std::runtime_error &e) {
        return e.what();
    }
    return "";
}

const std::string kHead = "ply\nformat binary_little_endian 1.0\n";

TEST(PlyReader, MalformedHeadersAreRejectedWithTheirReason) {
    const struct {
        const char *name;
        std::string file;
        const char *error;
    } cases[] = {
        {"not ply", "plx\nformat ascii 1.0\nend_header\n", "not a PLY file"},
        {"empty", "", "not a PLY file"},
        {"no format", "ply\nelement vertex 1\nend_header\n", "missing format line"},
        {"unknown format", "ply\nformat binary_middle_endian 1.0\nend_header\n", "unknown format"},
        {"version", "ply\nformat ascii 2.0\nend_header\n", "unsupported version '2.0'"},
        {"count", kHead + "element vertex many\nend_header\n", "invalid element count 'many'"},
        {"negative count", kHead + "element vertex -3\nend_header\n", "invalid element count"},
        {"property first", kHead + "property float x\nend_header\n", "property before any element"},
        {"unknown type", kHead + "element vertex 1\nproperty real x\nend_header\n", "unknown type 'real'"},
        {"float list count", kHead + "element f 1\nproperty list float int i\nend_header\n",
         "list count type must be an integer type"},
        {"property words", kHead + "element vertex 1\nproperty float\nend_header\n", "malformed header line 4"},
        {"duplicate", kHead + "element vertex 1\nproperty float x\nproperty float x\nend_header\n",
         "property 'x' declared twice"},
        {"unknown keyword", kHead + "elephant vertex 1\nend_header\n", "unknown keyword 'elephant'"},
        {"no end", kHead + "element vertex 1\nproperty float x\n", "without \"end_header\""},
        {"end with text", kHead + "end_header now\n", "unexpected text after end_header"},
    };
    for (const auto &c : cases) {
        const std::string error = ErrorOf(c.file);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. It also fails when parsing succeeded, as the text is then empty.
        EXPECT_EQ(error.rfind("PLY: ", 0), 0u) << c.name << ": " << error;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    }
    // Carriage returns, an obj_info line and an element with neither items nor properties are
    // accepted.
    EXPECT_EQ(ErrorOf("ply\r\nformat ascii 1.0\r\nobj_info x\r\nelement vertex 0\r\nend_header\r\n"), "");
}

TEST(PlyReader, RequestsMustNameFloatProperties) {
    // With zero vertices no body is needed, so the errors below come from the requests alone.
    const std::string header = kHead +
                               "element vertex 0\nproperty float x\nproperty double y\nproperty uchar z\n"
                               "property list uchar float w\nend_header\n";
    EXPECT_EQ(ErrorOf(header, {"x"}), "");
    EXPECT_NE(ErrorOf(header, {"x", "y"}).find("property 'y' of element 'vertex' is float64; float32 expected"),
              std::string::npos);
    EXPECT_NE(ErrorOf(header, {"z"}).find("is uint8; float32 expected"), std::string::npos);
    EXPECT_NE(ErrorOf(header, {"w"}).find("is a list"), std::string::npos);
    EXPECT_NE(ErrorOf(header, {"v"}).find("has no property 'v'"), std::string::npos);
    EXPECT_NE(ErrorOf(kHead + "element face 0\nend_header\n", {"x"}).find("has no element 'vertex'"),
              std::string::npos);
}

TEST(PlyReader, TruncatedOrInvalidBodiesAreRejected) {
    const std::string header = kHead + "element vertex 2\nproperty float x\nproperty float y\nend_header\n";
    // Two vertices of two 4-byte floats need 16 bytes; with 12, the last y is missing.
    EXPECT_EQ(ErrorOf(header + std::string(16, '\0'), {"x", "y"}), "");
    EXPECT_NE(ErrorOf(header + std::string(12, '\0'), {"x", "y"}).find("data ends early"), std::string::npos);
    // A count far beyond the data fails before anything is allocated for it.
    const std::string huge = kHead + "element vertex 18446744073709551615\nproperty float x\nend_header\n";
    // The count is the largest 64-bit value, so multiplying it by the 4 bytes of an item would
    // overflow; it gets its own message instead of a byte total.
    EXPECT_NE(ErrorOf(huge + "abcd", {"x"}).find("too many items"), std::string::npos);
    const std::string big = kHead + "element vertex 4000000000\nproperty float x\nend_header\n";
    // Here 4000000000 × 4 still fits in 64 bits, so the message can state the size needed.
    EXPECT_NE(ErrorOf(big + "abcd", {"x"}).find("needs 16000000000 bytes"), std::string::npos);
    // A list longer than the file.
    const std::string list = kHead + "element face 1\nproperty list uint int i\nend_header\n";
    // In little-endian order these bytes are the length 0x0fffffff, or 268435455 items. Nothing
    // was requested, so a skipped list has its length checked as well.
    EXPECT_NE(ErrorOf(list + std::string("\xff\xff\xff\x0f", 4)).find("invalid length"), std::string::npos);
    // ASCII: a missing value and a value that is not a number.
    const std::string ascii = "ply\nformat ascii 1.0\nelement vertex 2\nproperty float x\nproperty uchar c\nend_header\n";
    // Only x is requested, yet c must be present and within 0 to 255 in each row: 255 passes here,
    // while a missing c and 256 are refused below.
    EXPECT_EQ(ErrorOf(ascii + "1.5 3\n-2 255\n", {"x"}), "");
    EXPECT_NE(ErrorOf(ascii + "1.5 3\n-2\n", {"x"}).find("data ends early"), std::string::npos);
    EXPECT_NE(ErrorOf(ascii + "1.5 3\nnope 4\n", {"x"}).find("invalid float32 value 'nope'"), std::string::npos);
    EXPECT_NE(ErrorOf(ascii + "1.5 3\n2 256\n", {"x"}).find("invalid uint8 value '256'"), std::string::npos);
}

TEST(PlyReader, ReadsRequestedGroupsAndSkipsTheRest) {
    // Each value names its source: 106 is property 6 (rot_0) of vertex 1. Such small whole numbers
    // are exact as floats and as text, so the formats can be compared for equality.
    std::vector<test::SplatValues> vertices(3);
    for (int v = 0; v < 3; ++v)
        for (int p = 0; p < 14; ++p) vertices[v][p] = float(v * 100 + p);
    for (const char *format : {"binary_little_endian", "binary_big_endian", "ascii"}) {
        std::istringstream in(test::SplatPly(vertices, format));
        PlyReader ply;
        ply.ParseHeader(in);
        ASSERT_EQ(ply.Elements().size(), 2u);
        // The 14 splat properties plus the extra nx and red. In the binary formats the one-byte
        // red follows rot_0, so rot_1 starts at the odd offset 33 of a vertex.
        EXPECT_EQ(ply.Elements()[0].properties.size(), 16u);
        const size_t rotations = ply.RequestFloatProperties("vertex", {"rot_0", "rot_1", "rot_2", "rot_3"});
        // A group keeps the order of its request, not of the file: opacity (13) comes before x
        // (0), giving 13, 0 for vertex 0 and 113, 100 for vertex 1.
        const size_t opacity = ply.RequestFloatProperties("vertex", {"opacity", "x"});
        ply.Read(in);
        EXPECT_EQ(ply.Count(rotations), 3u);
        EXPECT_EQ(ply.Data(rotations), (std::vector<float>{6, 7, 8, 9, 106, 107, 108, 109, 206, 207, 208, 209}))
            << format;
        EXPECT_EQ(ply.Data(opacity), (std::vector<float>{13, 0, 113, 100, 213, 200})) << format;
    }
}

} // namespace
} // namespace orvane

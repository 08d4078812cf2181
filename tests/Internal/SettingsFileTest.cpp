/*
 * Pins down how Configuration reads "renderer.ini": which texts count as integers, floats,
 * booleans or strings, and what happens on malformed input. The fixture redirects the library
 * folder to a fresh temporary one, so WriteIni plants the file that a later parse by bare name
 * picks up. A second WriteIni replaces the first file, while a Configuration keeps what it has
 * already read. Strict parsing stops at the first number that fails to convert; the tolerant
 * variant counts such lines and goes on.
 */
#include "Internal/SettingsFile.h"

#include "Internal/Support/TempFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <stdexcept>

namespace orvane {
namespace {

using nlohmann::json;

// isInteger wants an optional sign and then digits alone. isFloat checks shape only: at most one
// dot and one exponent, without asking for digits, so ".", "e" and "1e-" pass although they are
// not complete numbers. That looseness is why a value can be classed as a float and still fail to
// convert during parse.
TEST(SettingsFile, IsIntegerAndIsFloat) {
    struct Case {
        const char *text;
        bool integer, floating;
    };
    const Case cases[] = {
        {"", false, false},     {"+", false, false},     {"-", false, false},   {"12", true, true},
        {"+7", true, true},     {"-0", true, true},      {"007", true, true},   {"1.5", false, true},
        {".5", false, true},    {"5.", false, true},     {"1e5", false, true},  {"1E+5", false, true},
        {"1e", false, true},    {".", false, true},      {"e", false, true},    {"1e5.", false, true},
        {"1.2.3", false, false}, {"1e2e3", false, false}, {"0x10", false, false}, {"inf", false, false},
        {"1,5", false, false},  {" 1", false, false},    {"1-", false, false}, {"1e-", false, true},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(isInteger(c.text), c.integer) << '"' << c.text << '"';
        EXPECT_EQ(isFloat(c.text), c.floating) << '"' << c.text << '"';
    }
}

using SettingsFileParse = test::LibraryFolderTest;

// Line endings are mixed on purpose: a carriage return left in place would turn "true" into a
// string and make getBool throw.
TEST_F(SettingsFileParse, TypesCommentsAndLastLineWins) {
    WriteIni("; comment\r\n"
             "# comment = not a key\n"
             "[section]\n"
             "  Flag = true   ; trailing comment\r\n"
             "off=false\n"
             "caps = TRUE\n"
             "one = 1\n"
             "plus = +42\n"
             "zeros = 007\n"
             "negzero = -0\n"
             "f1 = 1.5\n"
             "f2 = .25\n"
             "f3 = 3.\n"
             "f4 = 2e3\n"
             "f5 = 7e\n"
             "two dots = 1.2.3\n"
             "hex = 0x10\n"
             "comma = 1,5\n"
             "sign = -\n"
             "quoted = \"a b\"\n"
             "eq = a=b\n"
             "empty =\n"
             "cut = ;gone\n"
             "= no key\n"
             "dup = 1\n"
             "dup = text # the later line wins, with its kind\n"
             "inner key = x\n"
             "last = 5");
    Configuration c;
    // Set before parse to show that parsing adds to the existing settings instead of replacing
    // them.
    c.setString("untouched", "kept");
    c.parse("renderer.ini");

    EXPECT_TRUE(c.getBool("Flag", false));
    EXPECT_FALSE(c.getBool("off", true));
    EXPECT_EQ(c.getString("caps", ""), "TRUE");
    EXPECT_EQ(c.getInt("one", 0), 1);
    EXPECT_THROW(c.getBool("one", false), json::type_error) << "1 is an integer, not a boolean";
    EXPECT_EQ(c.getInt("plus", 0), 42);
    EXPECT_EQ(c.getInt("zeros", 0), 7);
    // The default is 1 here because a default of 0 would hide a missing key.
    EXPECT_EQ(c.getInt("negzero", 1), 0);
    EXPECT_EQ(c.getFloat("f1", 0), 1.5f);
    EXPECT_EQ(c.getFloat("f2", 0), 0.25f);
    EXPECT_EQ(c.getFloat("f3", 0), 3.0f);
    EXPECT_EQ(c.getFloat("f4", 0), 2000.0f);
    // "7e" has the shape of a float, and the conversion stops at the unfinished exponent, leaving
    // 7.
    EXPECT_EQ(c.getFloat("f5", 0), 7.0f);
    // The typed getters refuse a value of another kind, so a getString that does not throw shows
    // the value was not stored as a number. For "dup" it also shows that the later text replaced
    // the integer 1.
    for (const char *key : {"two dots", "hex", "comma", "sign", "quoted", "eq", "empty", "cut", "dup"})
        EXPECT_NO_THROW(c.getString(key, "")) << key;
    EXPECT_EQ(c.getString("quoted", ""), "\"a b\"");
    EXPECT_EQ(c.getString("eq", ""), "a=b");
    // The default "x" separates a key stored with an empty value from a key that is absent. "cut"
    // is the same case, since its value is empty once the comment is removed.
    EXPECT_EQ(c.getString("empty", "x"), "");
    EXPECT_EQ(c.getString("cut", "x"), "");
    EXPECT_EQ(c.getString("dup", ""), "text");
    EXPECT_EQ(c.getString("inner key", ""), "x");
    EXPECT_EQ(c.getString("untouched", ""), "kept");
    EXPECT_EQ(c.getInt("last", 0), 5) << "the last line needs no line feed";
    EXPECT_EQ(c.getString("", "absent"), "absent") << "an empty key is ignored";
    EXPECT_EQ(c.getString("# comment", "absent"), "absent");
    EXPECT_EQ(c.getString("[section]", "absent"), "absent");
}

TEST_F(SettingsFileParse, HashCoversEveryLineAndValuesKnowTheirLine) {
    WriteIni("sync = false\nwidth = 1920\n");
    Configuration c;
    c.parse("renderer.ini");
    // FNV-1a of {"sync":false,"width":1920}: the integer line counts too.
    EXPECT_EQ(c.hash(), 0x816a2f13u);
    // Line numbers in the origin text start at 1, so the second line is reported as 2.
    EXPECT_NE(c.originOf("width").find("renderer.ini, line 2"), std::string::npos) << c.originOf("width");

    // The same settings in reverse order must give the same hash: the JSON object keeps its keys
    // sorted, so file order does not reach the hashed text.
    WriteIni("width = 1920\nsync = false\n");
    Configuration d;
    d.parse("renderer.ini");
    EXPECT_EQ(d.hash(), 0x816a2f13u);
}

TEST_F(SettingsFileParse, CommentOnlyFileAndMissingFileChangeNothing) {
    Configuration c;
    c.parse("missing.ini");
    // A Configuration that never received a key serializes as JSON null, not as an empty object,
    // and its hash is 0.
    EXPECT_EQ(c.serialize(), "null");
    WriteIni("; a\n# b = c\n\nno equals sign\n");
    c.parse("renderer.ini");
    EXPECT_EQ(c.serialize(), "null");
    EXPECT_EQ(c.hash(), 0u);
}

// Each value passes the integer or float shape check and then fails in conversion: no digits
// before the exponent, one more than the largest int, or beyond the float range of about 3.4e38.
// The exception type tells malformed text from overflow.
TEST_F(SettingsFileParse, BadNumbersThrowAfterEarlierLinesAreApplied) {
    struct Case {
        const char *value;
        bool outOfRange;
        const char *message;
    };
    const Case cases[] = {
        {".", false, "invalid stof argument"},
        {"e5", false, "invalid stof argument"},
        {".e1", false, "invalid stof argument"},
        {"2147483648", true, "stoi argument out of range"},
        {"1e39", true, "stof argument out of range"},
    };
    for (const auto &bad : cases) {
        WriteIni(std::string("before = 1\nbad = ") + bad.value + "\nafter = 2\n");
        Configuration c;
        try {
            c.parse("renderer.ini");
            // Reached only if parse returns normally; without it, a value that is wrongly accepted
            // would slip past both handlers.
            ADD_FAILURE() << bad.value << ": no exception";
        } catch (const std::out_of_range &e) {
            EXPECT_TRUE(bad.outOfRange) << bad.value;
            EXPECT_STREQ(e.what(), bad.message);
        } catch (const std::invalid_argument &e) {
            EXPECT_FALSE(bad.outOfRange) << bad.value;
            EXPECT_STREQ(e.what(), bad.message);
        }
        // Parsing is not rolled back: the configuration still holds what was read before the
        // exception.
        EXPECT_EQ(c.getInt("before", 0), 1) << bad.value;
        EXPECT_EQ(c.getInt("after", 0), 0) << bad.value << ": lines after the bad one are not read";
    }
    WriteIni("max = 2147483647\nmin = -2147483648\n");
    Configuration c;
    c.parse("renderer.ini");
    EXPECT_EQ(c.getInt("max", 0), 2147483647);
    // Written as a subtraction because 2147483648 does not fit in an int, so negating that literal
    // would give a wider type.
    EXPECT_EQ(c.getInt("min", 0), -2147483647 - 1);
}

TEST_F(SettingsFileParse, TolerantParseLogsBadLinesAndReadsTheRest) {
    WriteIni("before = 1\nbad = .\nhuge = 99999999999\nafter = 2\nflag = true\n");
    Configuration c;
    // The result is the number of lines skipped: "." has no digits and 99999999999 overflows an
    // int.
    EXPECT_EQ(ParseSettingsFileTolerant(c, "renderer.ini"), 2u);
    EXPECT_EQ(c.getInt("before", 0), 1);
    EXPECT_EQ(c.getInt("after", 0), 2);
    EXPECT_TRUE(c.getBool("flag", false));
    EXPECT_EQ(c.getString("bad", "absent"), "absent");
    EXPECT_EQ(ParseSettingsFileTolerant(c, "missing.ini"), 0u);
}

TEST_F(SettingsFileParse, ByteOrderMarkBecomesPartOfTheFirstKey) {
    // The hex escape ends at "k", which is not a hex digit, so the three mark bytes are followed
    // by plain "key".
    WriteIni("\xef\xbb\xbfkey = 1\n");
    Configuration c;
    c.parse("renderer.ini");
    // The mark is not stripped, so the plain name finds nothing and returns the default.
    EXPECT_EQ(c.getInt("key", 0), 0);
    EXPECT_EQ(c.getInt("\xef\xbb\xbfkey", 0), 1);
}

} // namespace
} // namespace orvane

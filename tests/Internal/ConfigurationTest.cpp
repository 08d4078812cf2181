/*
 * Exercises a JSON-backed settings store: typed setters and getters, change detection by hash,
 * serialization, nested configurations, value origins and locking. The type tests expect the JSON
 * library's own exceptions to reach the caller. Nested configurations live beside the document:
 * writes through getNestedConfig show in the parent's hash but not in its text, whereas
 * setNestedConfig also writes into the document. Expected hash constants depend on the exact
 * compact text, so a change of key order or number format breaks them.
 */
#include "Internal/Configuration.h"
#include "Support/Concat.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <thread>

namespace orvane {
namespace {

using json = nlohmann::json;

// The library's type errors carry their id; the test checks id and message tail.
template <typename F>
void ExpectTypeError(F &&f, int id, const std::string &tail) {
    // Only the end of what() is compared because the library puts its own prefix in front; an
    // empty tail therefore checks the id alone. An exception of another type is not caught here
    // and fails the test in the runner.
    try {
        f();
        FAIL() << "no exception, expected type error " << id;
    } catch (const json::type_error &e) {
        EXPECT_EQ(e.id, id);
        const std::string what = e.what();
        EXPECT_TRUE(what.size() >= tail.size() && what.compare(what.size() - tail.size(), tail.size(), tail) == 0)
            << what;
    }
}

TEST(Configuration, NewConfigurationIsNullWithHashZero) {
    Configuration c;
    EXPECT_EQ(c.hash(), 0u);
    EXPECT_EQ(c.serialize(), "null");
    EXPECT_EQ(c.getInt("anything", 42), 42);
    EXPECT_EQ(c.getString("", "d"), "d");
}

// The hash follows the content through every setter: a host's setInt or
// setString of a setting must be noticed as a change.
TEST(Configuration, EverySetterChangesTheHash) {
    Configuration c;
    c.setInt("width", 1920);
    // Low 32 bits of FNV-1a-64 of {"width":1920}.
    EXPECT_EQ(c.hash(), 0x8c36e6cbu);
    // Keys are hashed in sorted order, so sync precedes width although it was set later, and the
    // order of the setter calls does not matter.
    c.setBool("sync", false);
    // Low 32 bits of FNV-1a-64 of {"sync":false,"width":1920}.
    EXPECT_EQ(c.hash(), 0x816a2f13u);

    struct Case {
        const char *what;
        std::function<void(Configuration &)> change;
    };
    const Case cases[] = {
        {"setInt", [](Configuration &x) { x.setInt("width", 1280); }},
        {"setUInt", [](Configuration &x) { x.setUInt("u", 1); }},
        {"setFloat", [](Configuration &x) { x.setFloat("f", 0.5f); }},
        {"setBool", [](Configuration &x) { x.setBool("sync", true); }},
        {"setString", [](Configuration &x) { x.setString("CameraType", "Progressive"); }},
        {"setArray", [](Configuration &x) { x.setArray("list", {"a"}); }},
        {"setObject", [](Configuration &x) { x.setObject("obj", {{"k", "v"}}); }},
        {"setNestedConfig", [](Configuration &x) { x.setNestedConfig("nest", Configuration{}); }},
        {"a nested configuration changed in place", [](Configuration &x) { x.getNestedConfig("n").setInt("k", 2); }},
    };
    // Each case starts from a fresh copy, so no change hides behind an earlier one. Applying it
    // twice separates a hash of content from a mere write counter, which would move again on the
    // second call.
    for (const Case &k : cases) {
        Configuration changed(c);
        ASSERT_EQ(changed.hash(), c.hash()) << "a copy hashes as its source";
        k.change(changed);
        EXPECT_NE(changed.hash(), c.hash()) << k.what;
        const unsigned after = changed.hash();
        k.change(changed);
        EXPECT_EQ(changed.hash(), after) << k.what << ": the same value again is no change";
    }
}

TEST(Configuration, HashCombinesNestedConfigurations) {
    Configuration c;
    c.getNestedConfig("n").setFloat("b", 1.5f);
    c.setBool("a", true);
    // hashCombine(fnv({"a":true}), fnv({"b":1.5})): the nested one is not in the document.
    EXPECT_EQ(c.hash(), 0x89aec8c6u);
    EXPECT_EQ(c.getNestedConfig("n").hash(), 0xdb1a893fu);
}

TEST(Configuration, HashCombineFormula) {
    // Independent evaluation of seed ^ (k + 0x9e3779b9 + (seed << 6) + (seed >> 2)).
    const unsigned seed = 0x6bb60e56u;
    EXPECT_EQ(hashCombine(seed, 0xdb1a893fu), 0x89aec8c6u);
    EXPECT_EQ(hashCombine(0x12345678u, 0u), hashCombine(0x12345678u, 0u));
    EXPECT_NE(hashCombine(0x12345678u, 0u), hashCombine(0x12345678u, 1u));
}

TEST(Configuration, TypedReadsConvertByStoredKind) {
    Configuration c(R"({"b":true,"f":false,"i":-1,"u":7,"x":2.9,"y":-2.9,"z":-1.5,"big":4294967297,"s":"text"})");
    EXPECT_EQ(c.getInt("b", 9), 1);
    EXPECT_EQ(c.getInt("f", 9), 0);
    EXPECT_EQ(c.getFloat("b", 9), 1.0f);
    // Numbers out of range wrap modulo 2^32: -1 becomes 4294967295. A fraction first loses its
    // decimals toward zero, so -1.5 turns into -1 and then gives the same result.
    EXPECT_EQ(c.getUInt("i", 0), 4294967295u);
    EXPECT_EQ(c.getUInt("z", 0), 4294967295u);
    EXPECT_EQ(c.getInt("x", 0), 2);
    EXPECT_EQ(c.getInt("y", 0), -2);
    EXPECT_EQ(c.getInt("big", 0), 1) << "low 32 bits";
    EXPECT_EQ(c.getUInt("u", 0), 7u);
    EXPECT_FLOAT_EQ(c.getFloat("x", 0), 2.9f);
    EXPECT_EQ(c.getString("s", ""), "text");
    EXPECT_EQ(c.getInt("S", 5), 5) << "keys are case-sensitive";
}

TEST(Configuration, WrongKindsThrowTheLibraryTypeError) {
    Configuration c(R"({"n":1,"s":"t","a":["x",2],"o":{"k":3},"z":null})");
    ExpectTypeError([&] { c.getBool("n", false); }, 302, "type must be boolean, but is number");
    ExpectTypeError([&] { c.getInt("s", 0); }, 302, "type must be number, but is string");
    // A stored null is not an absent key: it throws instead of yielding the default.
    ExpectTypeError([&] { c.getUInt("z", 0); }, 302, "type must be number, but is null");
    ExpectTypeError([&] { c.getFloat("o", 0); }, 302, "type must be number, but is object");
    ExpectTypeError([&] { c.getString("n", ""); }, 302, "type must be string, but is number");
    ExpectTypeError([&] { c.getArray("s", {}); }, 302, "type must be array, but is string");
    // The array itself passes the check; its element 2 is a number and throws on conversion to a
    // string.
    ExpectTypeError([&] { c.getArray("a", {}); }, 302, "type must be string, but is number");
    ExpectTypeError([&] { c.getObject("n", {}); }, 302, "type must be object, but is number");
    ExpectTypeError([&] { c.getObject("o", {}); }, 302, "type must be string, but is number");
}

TEST(Configuration, NonObjectDocumentAnswersDefaultsAndRefusesWrites) {
    Configuration c("[1,2]");
    EXPECT_EQ(c.getInt("0", 3), 3);
    EXPECT_EQ(c.getBool("x", true), true);
    // Writing into a null document turns it into an object, as the first setter on a new
    // Configuration does; an array cannot be turned and makes the write throw.
    ExpectTypeError([&] { c.setInt("k", 1); }, 305, "cannot use operator[] with a string argument with array");
    ExpectTypeError([&] { c.setBool("k", true); }, 305, "cannot use operator[] with a string argument with array");
    EXPECT_EQ(c.serialize(), "[\n    1,\n    2\n]");
}

TEST(Configuration, SerializeRoundTripKeepsEveryKind) {
    Configuration c;
    c.setBool("b", true);
    c.setInt("i", -5);
    c.setUInt("u", 4000000000u);
    c.setFloat("f", 0.1f);
    c.setString("s", "h\xc3\xa9llo");
    c.setArray("a", {"x", "y"});
    c.setObject("o", {{"k", "v"}});
    c.setString("", "empty key");
    const std::string text = c.serialize();
    // 0.1f widened to double is not 0.1, hence the long text; narrowed again after parsing it
    // gives exactly 0.1f, which the read below relies on.
    EXPECT_NE(text.find("0.10000000149011612"), std::string::npos) << text;
    EXPECT_NE(text.find("h\xc3\xa9llo"), std::string::npos) << "non-ASCII written as is";

    Configuration back(text);
    EXPECT_EQ(back.serialize(), text);
    EXPECT_EQ(back.hash(), c.hash()) << "equal content, equal hash";
    EXPECT_TRUE(back.getBool("b", false));
    EXPECT_EQ(back.getInt("i", 0), -5);
    EXPECT_EQ(back.getUInt("u", 0), 4000000000u);
    EXPECT_EQ(back.getFloat("f", 0), 0.1f);
    EXPECT_EQ(back.getString("s", ""), "h\xc3\xa9llo");
    EXPECT_EQ(back.getArray("a", {}), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(back.getObject("o", {}), (std::map<std::string, std::string>{{"k", "v"}}));
    EXPECT_EQ(back.getString("", ""), "empty key");
}

TEST(Configuration, NanIsWrittenAsNull) {
    Configuration c;
    c.setFloat("f", std::numeric_limits<float>::quiet_NaN());
    // JSON has no NaN. After a round trip the key is present but null, so the default no longer
    // applies and a number getter such as getUInt throws.
    EXPECT_EQ(c.serialize(), "{\n    \"f\": null\n}");
}

TEST(Configuration, InvalidUtf8FailsAtSerializationButStaysStored) {
    Configuration c;
    c.setString("s", "\xe9t\xe9");
    // The byte e9 opens a three-byte sequence that the following t breaks off, which the library
    // reports as error 316 on output, not when the string is stored.
    ExpectTypeError([&] { c.serialize(); }, 316, "");
    c.setBool("b", true);
    EXPECT_TRUE(c.getBool("b", false));
    // The hash never throws: hosts compare it on every frame.
    unsigned before = 0;
    EXPECT_NO_THROW(before = c.hash());
    c.setString("s", "\xe9t\xe9\xe9");
    // Two different invalid strings still have to hash differently; a fixed fallback value for
    // text that cannot be serialized would hide the change.
    EXPECT_NE(c.hash(), before);
}

TEST(Configuration, MalformedJsonTextThrowsParseError) {
    EXPECT_THROW(Configuration("{\"a\":"), json::parse_error);
    EXPECT_THROW(Configuration("{\"a\":1} // comment"), json::parse_error);
}

TEST(Configuration, NestedConfigurationsAreSeparateFromTheDocument) {
    Configuration c;
    Configuration &n = c.getNestedConfig("post");
    EXPECT_EQ(&n, &c.getNestedConfig("post"));
    n.setInt("k", 1);
    EXPECT_EQ(c.serialize(), "null") << "getNestedConfig does not touch the document";

    Configuration x, y;
    x.setInt("v", 1);
    y.setInt("v", 2);
    c.setNestedConfig("post", x);
    c.setNestedConfig("post", y);
    EXPECT_EQ(c.getNestedConfig("post").getInt("v", 0), 2);
    EXPECT_EQ(c.getNestedConfig("post").hash(), y.hash());
    y.setInt("v", 3);
    EXPECT_EQ(c.getNestedConfig("post").getInt("v", 0), 2) << "a copy, not a reference";
    // Unlike getNestedConfig, setNestedConfig puts the content into the document too, and the
    // second call has replaced the 1 there as well.
    EXPECT_EQ(c.serialize(), "{\n    \"post\": {\n        \"v\": 2\n    }\n}");

    // A nested configuration handed back to its own holder.
    c.setNestedConfig("post", c.getNestedConfig("post"));
    // The argument aliases the stored entry about to be replaced; emptying the target before
    // copying the source would lose the 2.
    EXPECT_EQ(c.getNestedConfig("post").getInt("v", 0), 2);
}

TEST(Configuration, CopiesAndAssignmentsHashTheirContent) {
    Configuration a;
    a.setBool("a", true);
    a.getNestedConfig("n").setBool("x", true);
    Configuration copy(a);
    EXPECT_EQ(copy.hash(), a.hash());
    EXPECT_EQ(copy.getNestedConfig("n").hash(), a.getNestedConfig("n").hash());
    EXPECT_TRUE(copy.getNestedConfig("n").getBool("x", false));

    Configuration b;
    b.setBool("b", false);
    b = a;
    // Equal hashes also show that the old key b is gone, since a leftover key would alter the
    // hashed text.
    EXPECT_EQ(b.hash(), a.hash());
    EXPECT_TRUE(b.getBool("a", false));
    EXPECT_FALSE(b.getBool("b", false));

    // Assigning a nested configuration to its own holder.
    a = a.getNestedConfig("n");
    // The source lives inside a, so its content must be taken before a's nested configurations are
    // replaced.
    EXPECT_TRUE(a.getBool("x", false));
    EXPECT_FALSE(a.getBool("a", false));
}

// Values remember where they came from until a setter replaces them; copies
// keep the origins.
TEST(Configuration, OriginsFollowTheirValues) {
    Configuration c;
    c.setInt("jit", 1);
    EXPECT_EQ(c.originOf("jit"), "") << "set by a setter";
    c.setOrigin("jit", "renderer.ini, line 3");
    EXPECT_EQ(c.originOf("jit"), "renderer.ini, line 3");
    EXPECT_EQ(Configuration(c).originOf("jit"), "renderer.ini, line 3");
    EXPECT_EQ(c.valueText("jit"), "1");
    EXPECT_EQ(c.kindOf("jit"), "number");
    EXPECT_EQ(c.kindOf("absent"), "");
    // A stale origin would attribute the new value to a line of the ini file that never set it.
    c.setBool("jit", true);
    EXPECT_EQ(c.originOf("jit"), "");
}

// One thread sets keys while others copy, hash and read: the document is
// never seen half-written (the thread-sanitizer build checks the locking).
TEST(Configuration, ConcurrentWritesAndCopies) {
    Configuration c;
    std::atomic<bool> stop{false}, reading{false};
    std::thread writer([&] {
        // The writes start once the reader runs, so the two overlap even on
        // a machine too busy to run both at once from the start.
        while (!reading) std::this_thread::yield();
        for (int i = 0; i < 2000; ++i) {
            // Only 37 numbered keys exist, so after the first rounds the writes overwrite values
            // that a copy may be reading.
            c.setInt(test::Numbered("k", i % 37), i);
            c.setString("CameraType", i % 2 ? "Progressive" : "ThinLens");
            c.getNestedConfig("n").setInt("v", i);
        }
        stop = true;
    });
    unsigned reads = 0;
    while (!stop) {
        // Set inside the loop, this guarantees at least one pass: the writer cannot finish, and
        // stop cannot become true, before the first reading is announced.
        reading = true;
        const Configuration copy(c);
        const std::string camera = copy.getString("CameraType", "ThinLens");
        EXPECT_TRUE(camera == "Progressive" || camera == "ThinLens");
        (void)c.hash();
        ++reads;
    }
    writer.join();
    EXPECT_GT(reads, 0u);
    EXPECT_EQ(c.getNestedConfig("n").getInt("v", 0), 1999);
}

} // namespace
} // namespace orvane

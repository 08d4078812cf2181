/*
 * Pins down the byte layout that Serde<T> writes and the way it reads such bytes back, including
 * damaged ones. Expected images are put together by hand from small byte builders, so an encoding
 * is compared with a layout spelled out here and not with what the reader makes of it. Reading
 * goes the other way: handmade bytes are put behind a stream and deserialized, and one stream may
 * serve several reads in a row, which then must follow the order of the bytes. Malformed input has
 * to end in a SceneFormatError. The multi-byte expectations assume a little-endian host.
 */
#include "Scene/Files/Serde.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>

namespace orvane {
namespace {

using compute::float2;
using compute::float3;
using compute::float4;
using ::testing::HasSubstr;

// Each call writes through a fresh stream into its own empty vector, so the result holds the bytes
// of this one value and nothing else.
template <typename T>
std::vector<uint8_t> Encode(const T &value) {
    std::vector<uint8_t> bytes;
    MemoryDataStream stream(bytes);
    Serde<T>::serialize(stream, value);
    return bytes;
}

// The 8-byte prefix that stands before strings, lists, sets and maps, in host byte order: Count(2)
// is 02 followed by seven zero bytes.
std::vector<uint8_t> Count(uint64_t n) {
    std::vector<uint8_t> b(8);
    std::memcpy(b.data(), &n, 8);
    return b;
}

// Joins the parts in order with nothing between them. A braced part such as {'a', 'b'} turns into
// a two-byte vector, so literals can stand next to Count and Raw.
std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> all;
    for (const auto &p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The argument's type decides the width, hence the int32_t casts at the call sites. Padding is
// copied as it lies in memory, so values with padding lanes go through Stored when exact bytes
// matter.
template <typename T>
std::vector<uint8_t> Raw(const T &value) {
    std::vector<uint8_t> b(sizeof(T));
    std::memcpy(b.data(), &value, sizeof(T));
    return b;
}

// A float3 as stored: x, y, z and a zero padding lane.
std::vector<uint8_t> Stored(const float3 &v) { return Cat({Raw(v.x), Raw(v.y), Raw(v.z), Raw(0.0f)}); }

// A TransformMatrix as stored: its members, the padding lanes of translation
// and scale zero.
std::vector<uint8_t> Stored(const TransformMatrix &m) {
    // 64 bytes of matrix and three times 16 for translation, rotation and scale make 112. Rotation
    // is a float4 whose fourth lane is data, so it is copied raw.
    return Cat({Raw(m.matrix), Stored(m.translation), Raw(m.rotation), Stored(m.scale)});
}

// Relies on a float3 taking 16 bytes with x, y and z in the first 12. Only bytes 12 to 15 change,
// so the value itself stays equal.
void Soil(float3 &v, uint8_t byte) { std::memset(reinterpret_cast<uint8_t *>(&v) + 12, byte, 4); }

// A stream that cannot tell its size or position, like a socket.
class OpaqueStream : public IDataStream {
public:
    // Inner is built over the member, not over the parameter with the trailing underscore, which
    // is moved from and gone once the constructor returns.
    explicit OpaqueStream(std::vector<uint8_t> bytes_) : bytes{std::move(bytes_)}, inner{bytes} {}
    void write(const void *data, uint64_t size) override { inner.write(data, size); }
    void read(void *data, uint64_t size) override { inner.read(data, size); }

private:
    // Must stay declared before inner: members are initialized in declaration order, and inner is
    // handed this vector.
    std::vector<uint8_t> bytes;
    MemoryDataStream inner;
};

TEST(Serde, EncodingsAreRawImagesWithCountsInFront) {
    float3 v3{1.0f, 2.0f, 3.0f};
    float pad = 9.0f;
    std::memcpy(reinterpret_cast<uint8_t *>(&v3) + 12, &pad, 4); // stray memory in the padding lane
    std::map<std::string, Primvar> primvars;
    // One Float2 element gives 8 zero data bytes. The expected record is varying type, data type,
    // data size and bytes, index count and indices, then the element count.
    Primvar uv(PrimvarVaryingType::FaceVarying, PrimvarDataType::Float2, 1);
    uv.indices = {5};
    // Inserted before "a", as 0.5 comes before -1 in the motion map below, so the expected bytes
    // prove key order and not insertion order.
    primvars["uv"] = uv;
    primvars["a"] = Primvar(PrimvarVaryingType::Constant, PrimvarDataType::UInt, 1);
    std::map<float, TransformMatrix> motion{{0.5f, TransformMatrix{}}, {-1.0f, TransformMatrix{}}};

    const struct {
        const char *what;
        std::vector<uint8_t> got, expected;
    } cases[] = {
        {"bool", Encode(true), {1}},
        {"int32", Encode(int32_t{-2}), {0xFE, 0xFF, 0xFF, 0xFF}},
        {"float2", Encode(float2{1.0f, 2.0f}), Cat({Raw(1.0f), Raw(2.0f)})},
        {"float3, its padding written as zeros", Encode(v3), Cat({Raw(1.0f), Raw(2.0f), Raw(3.0f), Raw(0.0f)})},
        {"string", Encode(std::string("ab")), Cat({Count(2), {'a', 'b'}})},
        {"uint32 list", Encode(std::vector<uint32_t>{1, 2}), Cat({Count(2), Raw(1u), Raw(2u)})},
        {"string list", Encode(std::vector<std::string>{"x", ""}), Cat({Count(2), Count(1), {'x'}, Count(0)})},
        {"link", Encode(Link{"in", "n", "out"}),
         Cat({Count(2), {'i', 'n'}, Count(1), {'n'}, Count(3), {'o', 'u', 't'}})},
        {"primvar map in key order", Encode(primvars),
         Cat({Count(2), Count(1), {'a'}, Raw(int32_t{0}), Raw(int32_t{4}), Count(4), {0, 0, 0, 0}, Count(0),
              Raw(1u), Count(2), {'u', 'v'}, Raw(int32_t{4}), Raw(int32_t{1}), Count(8), std::vector<uint8_t>(8, 0),
              Count(1), Raw(5u), Raw(1u)})},
        {"motion map in key order", Encode(motion),
         Cat({Count(2), Raw(-1.0f), Stored(motion.at(-1.0f)), Raw(0.5f), Stored(motion.at(0.5f))})},
    };
    for (const auto &c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
    // The header has a fixed size whatever its fields hold, so a member added without giving up
    // reserved room would show here.
    EXPECT_EQ(Encode(KestraSceneDescriptionHeader_Base{}).size(), 256u);
    EXPECT_EQ(Encode(TransformMatrix{}).size(), 112u);
}

// Padding lanes hold whatever the memory held; every padded value is
// written with zeros there, whatever the garbage, and the members as they are.
TEST(Serde, PaddingIsWrittenAsZeros) {
    const float3 a{1.0f, -2.0f, 3.5f}, b{4.0f, 5.0f, -6.0f};
    TransformMatrix t;
    t.matrix[3] = float4{7.0f, 8.0f, 9.0f, 1.0f};
    t.translation = float3{7.0f, 8.0f, 9.0f};
    t.rotation = float4{0.0f, 0.6f, 0.0f, 0.8f};
    t.scale = float3{2.0f, 3.0f, 4.0f};
    // Element values 0x10.. in every byte; the float3 padding lanes of a
    // Float3 primvar are zero when stored, a Float4's fourth lane is data.
    const auto primvar = [](PrimvarDataType type, size_t bytes) {
        // Built with a count of 0 and resized by hand, because the data may end in the middle of
        // an element. numElements then counts whole elements only: 80013 / 16 gives 5000.
        Primvar p(PrimvarVaryingType::PerVertex, type, 0);
        p.data.resize(bytes);
        for (size_t i = 0; i < bytes; ++i) p.data[i] = static_cast<uint8_t>(0x10 + i);
        p.numElements = static_cast<uint32_t>(bytes / 16);
        return p;
    };
    // Expected record of a primvar without indices. With padded set, bytes 12 to 15 of each 16
    // become zero; the 13-byte tail of the large primvar has just one such byte, at index 80012.
    const auto storedData = [](const Primvar &p, bool padded) {
        std::vector<uint8_t> data = p.data;
        if (padded)
            for (size_t i = 0; i < data.size(); ++i)
                if (i % 16 >= 12) data[i] = 0;
        return Cat({Raw(int32_t(p.varyingType)), Raw(int32_t(p.dataType)), Count(data.size()), data, Count(0),
                    Raw(p.numElements)});
    };
    // Large enough to cross the writer's 4 KiB batches, with a partial
    // element at the end.
    const Primvar float3s = primvar(PrimvarDataType::Float3, 5000 * 16 + 13);
    // Four whole elements with bytes 0x10 to 0x4F. None is zero, so a fourth lane wrongly cleared
    // as padding cannot go unnoticed.
    const Primvar float4s = primvar(PrimvarDataType::Float4, 64);

    const struct {
        const char *what;
        std::function<std::vector<uint8_t>(uint8_t)> encode; // with this garbage in the padding
        std::vector<uint8_t> expected;
    } cases[] = {
        {"float3",
         [&](uint8_t g) {
             float3 v = a;
             Soil(v, g);
             return Encode(v);
         },
         Stored(a)},
        {"float3 list across batches",
         [&](uint8_t g) {
             // 700 elements of 16 bytes are 11200 bytes, which passes the 4 KiB mark twice and
             // leaves a partly filled last batch. The different last element reveals one that is
             // dropped or repeated at the end.
             std::vector<float3> v(700, a);
             v.back() = b;
             for (float3 &x : v) Soil(x, g);
             return Encode(v);
         },
         [&] {
             std::vector<uint8_t> e = Count(700);
             for (int i = 0; i < 699; ++i) e = Cat({e, Stored(a)});
             return Cat({e, Stored(b)});
         }()},
        {"transform",
         [&](uint8_t g) {
             TransformMatrix m = t;
             Soil(m.translation, g);
             Soil(m.scale, g);
             return Encode(m);
         },
         Stored(t)},
        {"transform list",
         [&](uint8_t g) {
             std::vector<TransformMatrix> v(2, t);
             for (TransformMatrix &m : v) Soil(m.scale, g);
             return Encode(v);
         },
         Cat({Count(2), Stored(t), Stored(t)})},
        {"motion map",
         [&](uint8_t g) {
             std::map<float, TransformMatrix> m{{0.0f, t}};
             Soil(m.at(0.0f).translation, g);
             return Encode(m);
         },
         Cat({Count(1), Raw(0.0f), Stored(t)})},
        {"Float3 primvar",
         [&](uint8_t g) {
             Primvar p = float3s;
             // The min keeps the last fill inside the vector: at index 12 of the 13-byte tail one
             // byte is left, not four.
             for (size_t i = 12; i < p.data.size(); i += 16) std::memset(&p.data[i], g, std::min<size_t>(4, p.data.size() - i));
             return Encode(p);
         },
         storedData(float3s, true)},
        {"Float4 primvar keeps its fourth lane", [&](uint8_t) { return Encode(float4s); }, storedData(float4s, false)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // 0xA5 and 0x5A differ in every bit, so any garbage bit that reaches the output makes the
        // two runs differ. The comparison with the expected bytes then rules out a constant filler
        // other than zero.
        const std::vector<uint8_t> first = c.encode(0xA5), second = c.encode(0x5A);
        EXPECT_EQ(first, second);
        EXPECT_EQ(first, c.expected);
    }
}

TEST(Serde, ReadingFollowsTheMergeRules) {
    std::vector<uint8_t> bytes = Cat({Count(0),                                  // empty uint32 list
                                      Count(2), Raw(7u), Raw(8u),                // uint32 list
                                      Count(5), {'a', 'b', 0, 'c', 'd'},         // string with a zero byte
                                      Count(1), Count(1), {'k'},                 // set {"k"}
                                      Count(1), Count(1), {'n'}, Raw(int32_t{3}), Raw(int32_t{0}), Count(0),
                                      Count(0), Raw(0u)});                       // primvar map {"n"}
    // All the reads below share this stream, so each must consume exactly its own bytes or the
    // next one starts in the wrong place.
    MemoryDataStream s(bytes);
    std::vector<uint32_t> kept{1, 2, 3};
    Serde<std::vector<uint32_t>>::deserialize(s, kept);
    EXPECT_EQ(kept, (std::vector<uint32_t>{1, 2, 3})) << "a count of 0 leaves the list alone";
    Serde<std::vector<uint32_t>>::deserialize(s, kept);
    EXPECT_EQ(kept, (std::vector<uint32_t>{7, 8}));
    // The text ends at the zero byte, yet all five stored bytes are consumed; otherwise the set's
    // count would be read from 'c' on.
    EXPECT_EQ(Serde<std::string>::deserialize(s), "ab");
    std::unordered_set<std::string> set{"old"};
    Serde<std::unordered_set<std::string>>::deserialize(s, set);
    // Sets are merged: the stored name joins those already there, unlike the list above, which a
    // count above 0 replaces.
    EXPECT_EQ(set, (std::unordered_set<std::string>{"old", "k"}));
    std::map<std::string, Primvar> primvars;
    primvars["m"].numElements = 4;
    primvars["n"].numElements = 9;
    Serde<std::map<std::string, Primvar>>::deserialize(s, primvars);
    // Checked before the lookups, since operator[] would insert a missing key and hide the loss.
    ASSERT_EQ(primvars.size(), 2u);
    EXPECT_EQ(primvars["m"].numElements, 4u);
    // An entry under a stored key is overwritten, 9 becoming 0, while "m", which the data does not
    // name, keeps its 4.
    EXPECT_EQ(primvars["n"].numElements, 0u);
    EXPECT_EQ(primvars["n"].varyingType, PrimvarVaryingType::PerVertex);
}

TEST(Serde, AnyNonZeroByteReadsAsTrue) {
    for (uint8_t b : {uint8_t{1}, uint8_t{2}, uint8_t{0x80}, uint8_t{0xFF}}) {
        // A bool object may not hold a byte such as 2, so the reader has to convert the byte
        // instead of copying it into a bool.
        std::vector<uint8_t> bytes{b};
        MemoryDataStream s(bytes);
        EXPECT_TRUE(Serde<bool>::deserialize(s)) << int(b);
    }
}

// Every count or length that the data cannot hold is refused before
// anything is allocated, with the field and the offset of the count.
TEST(Serde, CountsBeyondTheDataAreRefused) {
    // Puts the count at byte 5, so that an offset reported relative to the field, or taken after
    // the count was read, differs from the expected one.
    const std::vector<uint8_t> prefix(5, 0xAA);
    const struct {
        const char *what;
        // The wrapping case is 2^62 + 1 elements: times 4 bytes that is 2^64 + 4, which overflows
        // to 4 and would seem to fit into the data.
        uint64_t count;
        std::function<void(IDataStream &)> read;
        const char *problem;
    } cases[] = {
        {"string of 2^64-1", UINT64_MAX, [](IDataStream &s) { Serde<std::string>::deserialize(s, "name"); },
         "exceeds the limit"},
        {"string of 100", 100, [](IDataStream &s) { Serde<std::string>::deserialize(s, "name"); }, "remain"},
        {"float3 list", uint64_t{1} << 40, [](IDataStream &s) { Serde<std::vector<float3>>::deserialize(s, "name"); },
         "exceeds the limit"},
        {"float3 list of 2", 2, [](IDataStream &s) { Serde<std::vector<float3>>::deserialize(s, "name"); }, "remain"},
        {"uint32 list wrapping", (UINT64_MAX / 4) + 2,
         [](IDataStream &s) { Serde<std::vector<uint32_t>>::deserialize(s, "name"); }, "exceeds the limit"},
        {"string list", 1000, [](IDataStream &s) { Serde<std::vector<std::string>>::deserialize(s, "name"); },
         "remain"},
        {"primvar map", 3, [](IDataStream &s) { Serde<std::map<std::string, Primvar>>::deserialize(s, "name"); },
         "remain"},
        {"motion map", 1, [](IDataStream &s) { Serde<std::map<float, TransformMatrix>>::deserialize(s, "name"); },
         "remain"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // 20 bytes follow the count, too few for two float3 (32 bytes) or for one motion entry (4
        // + 112 bytes).
        std::vector<uint8_t> bytes = Cat({prefix, Count(c.count), std::vector<uint8_t>(20, 1)});
        MemoryDataStream s(bytes);
        std::vector<uint8_t> skip(prefix.size());
        s.read(skip.data(), skip.size());
        try {
            c.read(s);
            FAIL();
        } catch (const SceneFormatError &e) {
            EXPECT_EQ(e.field(), "name");
            EXPECT_EQ(e.offset(), prefix.size());
            EXPECT_THAT(e.what(), HasSubstr(c.problem));
            EXPECT_THAT(e.what(), HasSubstr("at byte 5"));
        }
    }
}

TEST(Serde, StreamsOfUnknownSizeGrowOnlyWithTheData) {
    // Within the limit but far beyond the data: the reader must run out of
    // bytes, not allocate the announced size.
    std::vector<uint8_t> bytes = Cat({Count((uint64_t{1} << 30) - 1), {'a', 'b', 'c'}});
    OpaqueStream s(bytes);
    try {
        Serde<std::string>::deserialize(s, "name");
        FAIL();
    } catch (const SceneFormatError &e) {
        // The message shows that the failure came from running out of bytes, not from the check of
        // the count, which lets this length pass.
        EXPECT_THAT(e.what(), HasSubstr("Read beyond memory stream size"));
        // The stream cannot tell its position, so the error carries the unknown marker instead of
        // an invented offset.
        EXPECT_EQ(e.offset(), IDataStream::kUnknownSize);
    }
    // Announces 2^31 floats, 8 GiB, with only one float behind the count.
    std::vector<uint8_t> list = Cat({Count(uint64_t{1} << 31), Raw(1.0f)});
    OpaqueStream t(list);
    EXPECT_THROW(Serde<std::vector<float>>::deserialize(t, "floats"), SceneFormatError);

    // The counterpart: an unknown size alone is no reason to refuse a list whose data is all
    // there.
    std::vector<uint8_t> fine = Cat({Count(3), Raw(1.0f), Raw(2.0f), Raw(3.0f)});
    OpaqueStream u(fine);
    EXPECT_EQ(Serde<std::vector<float>>::deserialize(u), (std::vector<float>{1.0f, 2.0f, 3.0f}));
}

TEST(Serde, BadCodesAreRefused) {
    const struct {
        const char *what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"varying type 5", Cat({Raw(int32_t{5}), Raw(int32_t{0}), Count(0), Count(0), Raw(0u)})},
        {"data type -1", Cat({Raw(int32_t{0}), Raw(int32_t{-1}), Count(0), Count(0), Raw(0u)})},
    };
    // Copied from the const table because the stream is given a vector it could also write to.
    for (auto c : cases) {
        MemoryDataStream s(c.bytes);
        EXPECT_THROW(Serde<Primvar>::deserialize(s), SceneFormatError) << c.what;
    }
    // NaN is neither less than nor greater than any key, which would break the ordering std::map
    // depends on, so such a time is refused and nothing is inserted.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<uint8_t> motion = Cat({Count(1), Raw(nan), Raw(TransformMatrix{})});
    MemoryDataStream s(motion);
    std::map<float, TransformMatrix> m;
    EXPECT_THROW(Serde<decltype(m)>::deserialize(s, m), SceneFormatError);
    EXPECT_TRUE(m.empty());
}

TEST(Serde, FailedContainerReadsLeaveTheTargetAlone) {
    // The count of 2 passes, as 17 bytes remain and two strings need at least 16. "x" is read in
    // full, then the second string claims 50 bytes with none left, so the read fails halfway.
    std::vector<uint8_t> bytes = Cat({Count(2), Count(1), {'x'}, Count(50)});
    MemoryDataStream s(bytes);
    std::unordered_set<std::string> set{"keep"};
    EXPECT_THROW(Serde<std::unordered_set<std::string>>::deserialize(s, set), SceneFormatError);
    // "x" must not show up either: the elements read before the failure are not merged into the
    // target.
    EXPECT_EQ(set, (std::unordered_set<std::string>{"keep"}));
}

} // namespace
} // namespace orvane

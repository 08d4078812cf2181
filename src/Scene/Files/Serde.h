#pragma once
// The value encoding of scene description files and remote-render payloads:
// every value is its raw little-endian in-memory image, with no tags, padding,
// checksum or end marker; strings and containers carry a uint64 count in
// front. The padding inside a value (the fourth lane of a float3) is written
// as zeros, never as the memory held it. `Serde<T>` writes and reads one value
// of type T:
//
//   Serde<T>::serialize(stream, value)
//   Serde<T>::deserialize(stream)            -> T        (a fresh value)
//   Serde<T>::deserialize(stream, value)     fills `value` in place
//
// Reading in place follows the format's merge rules, which stored files rely
// on: a list with count 0 leaves the target as it was; a non-empty list
// replaces it; map entries are inserted or overwrite equal keys and set
// elements are inserted, so maps and sets merge into what the target holds.
// A string holding a zero byte comes back cut at it.
//
// The data is untrusted (files from disk, payloads from peers). Every count
// and length is checked against the bytes the stream still holds and against
// the limits below before anything is allocated; on a stream that cannot tell
// its size, buffers grow chunk by chunk as bytes really arrive. Any failure
// throws SceneFormatError naming the field and the byte offset where it
// started; the optional `field` argument names what is being read.

#include "Scene/Files/DataStream.h"
#include "Scene/Files/SceneFormatError.h"
#include "Scene/ShaderGraph/Link.h"
#include "Scene/Primvar.h"
#include "Scene/TransformMatrix.h"

#include <orvane/compute/Vector.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <unordered_set>
#include <vector>

namespace orvane {

// The format version that scene files (and the remote client's scene
// payloads) are written in. Version 2 differs from version 1 only in what a
// texture node's uv means, version 3 from version 2 only in the subdivision
// tags at the end of each mesh record, version 4 from version 3 only in the
// basis byte at the end of each curve record, version 5 from version 4 only
// in the film offset each camera record holds (SceneDescription.h); readers
// take all five.
inline constexpr int32_t kSceneFormatVersion = 5;

// The 256-byte header at the start of every scene file.
struct KestraSceneDescriptionHeader_Base {
    int32_t version = kSceneFormatVersion;
    uint8_t reserved[252] = {};
};
static_assert(sizeof(KestraSceneDescriptionHeader_Base) == 256);

namespace serde {

// Limits beyond which a length or count is refused even when the stream
// claims to hold the bytes (streams of unknown size are also bounded by what
// really arrives).
inline constexpr uint64_t kMaxStringBytes = uint64_t{1} << 30;   // 1 GiB
inline constexpr uint64_t kMaxBlockBytes = uint64_t{1} << 36;    // 64 GiB of plain elements
inline constexpr uint64_t kMaxRecordCount = uint64_t{1} << 32;   // strings, map entries, records
// Buffers of a stream of unknown size grow by this much at a time.
inline constexpr uint64_t kChunkBytes = uint64_t{1} << 24;

// Throws SceneFormatError for `field` at `offset`.
[[noreturn]] void Fail(const std::string &problem, const char *field, uint64_t offset);
// Reads exactly `size` bytes; a stream error becomes a SceneFormatError.
void ReadExact(IDataStream &stream, void *data, uint64_t size, const char *field);
// Reads a uint64 count of elements that take at least `minBytesEach` bytes
// in the stream and refuses it when it exceeds `maxCount` or the bytes left.
uint64_t ReadCount(IDataStream &stream, uint64_t minBytesEach, uint64_t maxCount, const char *field);

inline void WriteCount(IDataStream &stream, uint64_t count) { stream.write(&count, sizeof(count)); }

// Types written as their memory image. float3 takes 16 bytes, TransformMatrix
// 112.
template <typename T>
inline constexpr bool kIsPlain =
    std::is_same_v<T, uint8_t> || std::is_same_v<T, int32_t> || std::is_same_v<T, uint32_t> ||
    std::is_same_v<T, uint64_t> || std::is_same_v<T, float> || std::is_same_v<T, compute::float2> ||
    std::is_same_v<T, compute::float3> || std::is_same_v<T, compute::float4> ||
    std::is_same_v<T, TransformMatrix> || std::is_same_v<T, KestraSceneDescriptionHeader_Base>;

// Plain types with padding: the fourth lane of a float3 (and the two float3 of
// a TransformMatrix) is no member, so its bytes are whatever the memory held.
// They are written as zeros, so that a file or payload carries no stray memory
// and the same scene always gives the same bytes; readers ignore them.
template <typename T>
inline constexpr bool kHasPadding = std::is_same_v<T, compute::float3> || std::is_same_v<T, TransformMatrix>;

// Every other plain type fills its bytes with members.
static_assert(sizeof(compute::float2) == 8 && sizeof(compute::float4) == 16);
static_assert(std::has_unique_object_representations_v<KestraSceneDescriptionHeader_Base>);

// The image of `value` as it is written: its members, padding zeroed.
void StoreImage(const compute::float3 &value, uint8_t *out) noexcept;
void StoreImage(const TransformMatrix &value, uint8_t *out) noexcept;

// Writes `count` elements; padded types go through a bounded scratch buffer.
template <typename T>
void WriteElements(IDataStream &stream, const T *values, size_t count) {
    static_assert(kIsPlain<T>);
    if (count == 0) return;
    if constexpr (kHasPadding<T>) {
        constexpr size_t kBatch = 4096 / sizeof(T);
        alignas(16) uint8_t scratch[kBatch * sizeof(T)];
        for (size_t done = 0; done < count;) {
            const size_t n = std::min(kBatch, count - done);
            for (size_t i = 0; i < n; ++i) StoreImage(values[done + i], scratch + i * sizeof(T));
            stream.write(scratch, n * sizeof(T));
            done += n;
        }
    } else {
        stream.write(values, count * sizeof(T));
    }
}

// Fills `out` with `count` elements read as one block (chunk by chunk when
// the stream's size is unknown). The count was checked by ReadCount.
template <typename T>
void ReadElements(IDataStream &stream, std::vector<T> &out, uint64_t count, const char *field) {
    static_assert(kIsPlain<T>);
    if (stream.remaining() != IDataStream::kUnknownSize) {
        std::vector<T> values(static_cast<size_t>(count));
        ReadExact(stream, values.data(), count * sizeof(T), field);
        out = std::move(values);
        return;
    }
    const uint64_t chunk = std::max<uint64_t>(1, kChunkBytes / sizeof(T));
    std::vector<T> values;
    while (values.size() < count) {
        const uint64_t done = values.size();
        const uint64_t next = std::min<uint64_t>(count - done, chunk);
        values.resize(static_cast<size_t>(done + next));
        ReadExact(stream, values.data() + done, next * sizeof(T), field);
    }
    out = std::move(values);
}

} // namespace serde

template <typename T, typename Enable = void>
struct Serde;

// Scalars, vectors, matrices and the header.
template <typename T>
struct Serde<T, std::enable_if_t<serde::kIsPlain<T>>> {
    static void serialize(IDataStream &stream, const T &value) { serde::WriteElements(stream, &value, 1); }
    static T deserialize(IDataStream &stream, const char *field = "value") {
        T value{};
        serde::ReadExact(stream, &value, sizeof(T), field);
        return value;
    }
    static void deserialize(IDataStream &stream, T &value, const char *field = "value") {
        serde::ReadExact(stream, &value, sizeof(T), field);
    }
};

// One byte, 0 or 1; any non-zero byte reads as true.
template <>
struct Serde<bool> {
    static void serialize(IDataStream &stream, const bool &value) {
        const uint8_t byte = value ? 1 : 0;
        stream.write(&byte, 1);
    }
    static bool deserialize(IDataStream &stream, const char *field = "value") {
        uint8_t byte = 0;
        serde::ReadExact(stream, &byte, 1, field);
        return byte != 0;
    }
    static void deserialize(IDataStream &stream, bool &value, const char *field = "value") {
        value = deserialize(stream, field);
    }
};

template <>
struct Serde<std::string> {
    static void serialize(IDataStream &stream, const std::string &value);
    static std::string deserialize(IDataStream &stream, const char *field = "string");
    static void deserialize(IDataStream &stream, std::string &value, const char *field = "string") {
        value = deserialize(stream, field);
    }
};

// Lists of plain values: count, then one block.
template <typename T>
struct Serde<std::vector<T>, std::enable_if_t<serde::kIsPlain<T>>> {
    static void serialize(IDataStream &stream, const std::vector<T> &values) {
        serde::WriteCount(stream, values.size());
        serde::WriteElements(stream, values.data(), values.size());
    }
    static void deserialize(IDataStream &stream, std::vector<T> &values, const char *field = "list") {
        const uint64_t count = serde::ReadCount(stream, sizeof(T), serde::kMaxBlockBytes / sizeof(T), field);
        if (count == 0) return; // an empty list leaves the target as it was
        serde::ReadElements(stream, values, count, field);
    }
    static std::vector<T> deserialize(IDataStream &stream, const char *field = "list") {
        std::vector<T> values;
        deserialize(stream, values, field);
        return values;
    }
};

template <>
struct Serde<std::vector<std::string>> {
    static void serialize(IDataStream &stream, const std::vector<std::string> &values);
    static void deserialize(IDataStream &stream, std::vector<std::string> &values, const char *field = "string list");
    static std::vector<std::string> deserialize(IDataStream &stream, const char *field = "string list") {
        std::vector<std::string> values;
        deserialize(stream, values, field);
        return values;
    }
};

// Written in the set's iteration order.
template <>
struct Serde<std::unordered_set<std::string>> {
    static void serialize(IDataStream &stream, const std::unordered_set<std::string> &values);
    static void deserialize(IDataStream &stream, std::unordered_set<std::string> &values,
                            const char *field = "string set");
    static std::unordered_set<std::string> deserialize(IDataStream &stream, const char *field = "string set") {
        std::unordered_set<std::string> values;
        deserialize(stream, values, field);
        return values;
    }
};

// Three strings: own parameter, other node, other parameter.
template <>
struct Serde<Link> {
    static void serialize(IDataStream &stream, const Link &link);
    static Link deserialize(IDataStream &stream, const char *field = "link");
    static void deserialize(IDataStream &stream, Link &link, const char *field = "link") {
        link = deserialize(stream, field);
    }
};

// varyingType, dataType (int32 each), data bytes, uint32 indices, numElements.
// The fourth lane of every Float3 element is padding and is written as zeros.
template <>
struct Serde<Primvar> {
    static void serialize(IDataStream &stream, const Primvar &primvar);
    // Refuses varying and data type codes outside their enumerations.
    static Primvar deserialize(IDataStream &stream, const char *field = "primvar");
    static void deserialize(IDataStream &stream, Primvar &primvar, const char *field = "primvar") {
        primvar = deserialize(stream, field);
    }
};

// Entries in ascending key order.
template <>
struct Serde<std::map<std::string, Primvar>> {
    static void serialize(IDataStream &stream, const std::map<std::string, Primvar> &primvars);
    static void deserialize(IDataStream &stream, std::map<std::string, Primvar> &primvars,
                            const char *field = "primvars");
    static std::map<std::string, Primvar> deserialize(IDataStream &stream, const char *field = "primvars") {
        std::map<std::string, Primvar> primvars;
        deserialize(stream, primvars, field);
        return primvars;
    }
};

template <>
struct Serde<std::map<float, TransformMatrix>> {
    static void serialize(IDataStream &stream, const std::map<float, TransformMatrix> &transforms);
    static void deserialize(IDataStream &stream, std::map<float, TransformMatrix> &transforms,
                            const char *field = "motion transforms");
    static std::map<float, TransformMatrix> deserialize(IDataStream &stream, const char *field = "motion transforms") {
        std::map<float, TransformMatrix> transforms;
        deserialize(stream, transforms, field);
        return transforms;
    }
};

} // namespace orvane

/*
 * Turns strings, string collections, links, primvars and timed transforms into bytes and back, and
 * builds the errors that report bad input. Each deserialize reads the fields in the order its
 * serialize wrote them, so the two must change together. Readers take collection sizes through
 * ReadCount, which bounds a count before memory is spent on it, and raw bytes through ReadExact,
 * which ties a failure to a field and offset. Collections are read into a local first and reach
 * the caller's container only when complete. The stream's position is the one state the calls
 * share, and nothing here rewinds it after an error.
 */
#include "Scene/Files/Serde.h"

#include <cstddef>
#include <cstring>

namespace orvane {

namespace {

// Builds the text behind what(): problem "count 9 exceeds the limit of 4", field "points" and
// offset 12 give "count 9 exceeds the limit of 4 (field 'points' at byte 12)". For a stream of
// unknown size the byte part is left out.
std::string Describe(const std::string &problem, const std::string &field, uint64_t offset) {
    std::string message = problem + " (field '" + field + "'";
    if (offset != IDataStream::kUnknownSize) message += " at byte " + std::to_string(offset);
    return message + ")";
}

// Bytes a Primvar record takes at least: two codes, two counts, numElements.
constexpr uint64_t kMinPrimvarBytes = 4 + 4 + 8 + 8 + 4;
// An empty string still takes its uint64 length, so no string record is shorter than this.
constexpr uint64_t kMinStringBytes = 8;

} // namespace

// The base class is initialised before the members, so Describe reads `field` before it is moved
// from.
SceneFormatError::SceneFormatError(const std::string &problem, std::string field, uint64_t offset)
    : std::runtime_error{Describe(problem, field, offset)}, fieldName{std::move(field)}, byteOffset{offset} {}

// Takes a finished message as it is. The unnamed int only selects this overload; the public one
// would append the field and offset a second time.
SceneFormatError::SceneFormatError(const std::string &message, std::string field, uint64_t offset, int)
    : std::runtime_error{message}, fieldName{std::move(field)}, byteOffset{offset} {}

// Leaves this error unchanged and keeps its field and offset, so callers at several levels can
// each add their context.
SceneFormatError SceneFormatError::WithContext(const std::string &context) const {
    return SceneFormatError{std::string(what()) + " " + context, fieldName, byteOffset, 0};
}

namespace serde {

// Never returns. A null `field` is reported as "value".
void Fail(const std::string &problem, const char *field, uint64_t offset) {
    throw SceneFormatError(problem, field ? field : "value", offset);
}

void ReadExact(IDataStream &stream, void *data, uint64_t size, const char *field) {
    // Taken before the read, because a failing read may already have moved the position.
    const uint64_t offset = stream.readPosition();
    try {
        stream.read(data, size);
    } catch (const SceneFormatError &) {
        // This handler must stay ahead of the next one: SceneFormatError is also a std::exception
        // and would otherwise be wrapped again, with its field and offset described twice.
        throw;
    } catch (const std::exception &e) {
        Fail(e.what(), field, offset);
    }
}

uint64_t ReadCount(IDataStream &stream, uint64_t minBytesEach, uint64_t maxCount, const char *field) {
    const uint64_t offset = stream.readPosition();
    uint64_t count = 0;
    ReadExact(stream, &count, sizeof(count), field);
    if (count > maxCount) {
        Fail("count " + std::to_string(count) + " exceeds the limit of " + std::to_string(maxCount), field, offset);
    }
    // Measured after the count's own 8 bytes. With 79 bytes left and 8 per record, 79 / 8 = 9, so
    // a count of 10 is refused; with 80 left it passes. When the size is unknown, maxCount is the
    // only bound.
    const uint64_t left = stream.remaining();
    // count <= maxCount <= 2^36 and minBytesEach <= 2^8 here, so the product
    // cannot wrap; the division keeps it so for any future caller.
    if (left != IDataStream::kUnknownSize && minBytesEach != 0 && count > left / minBytesEach) {
        Fail("count " + std::to_string(count) + " needs at least " + std::to_string(count) + " x " +
                 std::to_string(minBytesEach) + " bytes, only " + std::to_string(left) + " remain",
             field, offset);
    }
    return count;
}

// Fills 16 bytes at `out`. The fourth lane is written as zero, so equal values give equal bytes
// whatever their padding holds.
void StoreImage(const compute::float3 &value, uint8_t *out) noexcept {
    const float lanes[4] = {value.x, value.y, value.z, 0.0f};
    std::memcpy(out, lanes, sizeof(lanes));
}

// Fills 112 bytes at `out`: matrix 0 to 63, translation 64 to 79, rotation 80 to 95, scale 96 to
// 111. The assertion stops the build if the struct's members move away from these stored offsets.
// Translation and scale go through the float3 overload to get their zero lane.
void StoreImage(const TransformMatrix &value, uint8_t *out) noexcept {
    static_assert(offsetof(TransformMatrix, translation) == 64 && offsetof(TransformMatrix, rotation) == 80 &&
                  offsetof(TransformMatrix, scale) == 96);
    std::memcpy(out, &value.matrix, 64); // four float4 columns, no padding
    StoreImage(value.translation, out + 64);
    std::memcpy(out + 80, &value.rotation, 16);
    StoreImage(value.scale, out + 96);
}

} // namespace serde

namespace {

// Float3 primvar data with the fourth lane of every element zeroed, in
// bounded pieces. A trailing partial element is written as it is held.
void WriteFloat3Data(IDataStream &stream, const std::vector<uint8_t> &data) {
    // kBatch must stay a multiple of kElement: each batch then starts on an element boundary and
    // the lane offsets below hold in all of them.
    constexpr size_t kElement = 16, kPadding = 12, kBatch = 4096;
    uint8_t scratch[kBatch];
    for (size_t done = 0; done < data.size();) {
        const size_t n = std::min(kBatch, data.size() - done);
        std::memcpy(scratch, data.data() + done, n);
        // For 40 bytes this clears 12 to 15 and 28 to 31, and the last 8 bytes stay. The min keeps
        // the clearing within the n bytes copied.
        for (size_t lane = kPadding; lane < n; lane += kElement)
            std::memset(scratch + lane, 0, std::min(kElement - kPadding, n - lane));
        stream.write(scratch, n);
        done += n;
    }
}

} // namespace

// ---- strings ----

void Serde<std::string>::serialize(IDataStream &stream, const std::string &value) {
    serde::WriteCount(stream, value.size());
    if (!value.empty()) stream.write(value.data(), value.size());
}

std::string Serde<std::string>::deserialize(IDataStream &stream, const char *field) {
    const uint64_t length = serde::ReadCount(stream, 1, serde::kMaxStringBytes, field);
    std::string value;
    // ReadCount has already checked the length against the bytes that remain, so one allocation of
    // the full size is bounded by real data.
    if (stream.remaining() != IDataStream::kUnknownSize) {
        value.resize(static_cast<size_t>(length));
        serde::ReadExact(stream, value.data(), length, field);
    } else {
        // Nothing has confirmed the length here, so the string grows one chunk at a time. A false
        // length then fails after at most one chunk beyond what the stream delivered.
        while (value.size() < length) {
            const uint64_t done = value.size();
            const uint64_t next = std::min<uint64_t>(length - done, serde::kChunkBytes);
            value.resize(static_cast<size_t>(done + next));
            serde::ReadExact(stream, value.data() + done, next, field);
        }
    }
    // The format keeps strings up to their first zero byte.
    const size_t zero = value.find('\0');
    // The cut comes after all `length` bytes are consumed, so the next field starts where it
    // should. "ab\0cd" is stored with length 5 and comes back as "ab".
    if (zero != std::string::npos) value.resize(zero);
    return value;
}

void Serde<std::vector<std::string>>::serialize(IDataStream &stream, const std::vector<std::string> &values) {
    serde::WriteCount(stream, values.size());
    for (const std::string &value : values) Serde<std::string>::serialize(stream, value);
}

void Serde<std::vector<std::string>>::deserialize(IDataStream &stream, std::vector<std::string> &values,
                                                  const char *field) {
    const uint64_t count = serde::ReadCount(stream, kMinStringBytes, serde::kMaxRecordCount, field);
    // An empty list leaves the target's present contents in place, while a non-empty one replaces
    // them.
    if (count == 0) return;
    std::vector<std::string> read;
    // The cap of 65536 entries keeps a large count from reserving memory up front; longer lists
    // grow as strings arrive.
    read.reserve(static_cast<size_t>(std::min<uint64_t>(count, 1u << 16)));
    for (uint64_t i = 0; i < count; ++i) read.push_back(Serde<std::string>::deserialize(stream, field));
    values = std::move(read);
}

void Serde<std::unordered_set<std::string>>::serialize(IDataStream &stream,
                                                       const std::unordered_set<std::string> &values) {
    // The set's iteration order is unspecified, so equal sets may produce different bytes.
    serde::WriteCount(stream, values.size());
    for (const std::string &value : values) Serde<std::string>::serialize(stream, value);
}

void Serde<std::unordered_set<std::string>>::deserialize(IDataStream &stream, std::unordered_set<std::string> &values,
                                                         const char *field) {
    const uint64_t count = serde::ReadCount(stream, kMinStringBytes, serde::kMaxRecordCount, field);
    std::unordered_set<std::string> read;
    for (uint64_t i = 0; i < count; ++i) read.insert(Serde<std::string>::deserialize(stream, field));
    // Adds to the target instead of replacing it; duplicates collapse.
    values.merge(read);
}

// ---- records ----

void Serde<Link>::serialize(IDataStream &stream, const Link &link) {
    Serde<std::string>::serialize(stream, link.param);
    Serde<std::string>::serialize(stream, link.otherNode);
    Serde<std::string>::serialize(stream, link.otherParam);
}

Link Serde<Link>::deserialize(IDataStream &stream, const char *field) {
    Link link;
    link.param = Serde<std::string>::deserialize(stream, field);
    link.otherNode = Serde<std::string>::deserialize(stream, field);
    link.otherParam = Serde<std::string>::deserialize(stream, field);
    return link;
}

void Serde<Primvar>::serialize(IDataStream &stream, const Primvar &primvar) {
    Serde<int32_t>::serialize(stream, static_cast<int32_t>(primvar.varyingType));
    Serde<int32_t>::serialize(stream, static_cast<int32_t>(primvar.dataType));
    if (primvar.dataType == PrimvarDataType::Float3) {
        // The count is in bytes, not elements, as in the other branch, so the reader needs no case
        // for Float3.
        serde::WriteCount(stream, primvar.data.size());
        WriteFloat3Data(stream, primvar.data);
    } else {
        Serde<std::vector<uint8_t>>::serialize(stream, primvar.data);
    }
    Serde<std::vector<uint32_t>>::serialize(stream, primvar.indices);
    Serde<uint32_t>::serialize(stream, primvar.numElements);
}

Primvar Serde<Primvar>::deserialize(IDataStream &stream, const char *field) {
    Primvar primvar;
    const uint64_t at = stream.readPosition();
    const int32_t varying = Serde<int32_t>::deserialize(stream, field);
    // Codes are checked before the casts below, so no enum value outside 0 to 4 gets into a
    // Primvar.
    if (varying < 0 || varying > 4) serde::Fail("unknown primvar varying type " + std::to_string(varying), field, at);
    const uint64_t dataAt = stream.readPosition();
    const int32_t type = Serde<int32_t>::deserialize(stream, field);
    if (type < 0 || type > 4) serde::Fail("unknown primvar data type " + std::to_string(type), field, dataAt);
    primvar.varyingType = static_cast<PrimvarVaryingType>(varying);
    primvar.dataType = static_cast<PrimvarDataType>(type);
    Serde<std::vector<uint8_t>>::deserialize(stream, primvar.data, field);
    Serde<std::vector<uint32_t>>::deserialize(stream, primvar.indices, field);
    primvar.numElements = Serde<uint32_t>::deserialize(stream, field);
    return primvar;
}

void Serde<std::map<std::string, Primvar>>::serialize(IDataStream &stream,
                                                      const std::map<std::string, Primvar> &primvars) {
    serde::WriteCount(stream, primvars.size());
    for (const auto &[name, primvar] : primvars) {
        Serde<std::string>::serialize(stream, name);
        Serde<Primvar>::serialize(stream, primvar);
    }
}

void Serde<std::map<std::string, Primvar>>::deserialize(IDataStream &stream,
                                                        std::map<std::string, Primvar> &primvars, const char *field) {
    // The least entry is 8 + 28 = 36 bytes, an empty name and an empty primvar, so a count of 3
    // needs 108 bytes to remain.
    const uint64_t count =
        serde::ReadCount(stream, kMinStringBytes + kMinPrimvarBytes, serde::kMaxRecordCount, field);
    std::map<std::string, Primvar> read;
    for (uint64_t i = 0; i < count; ++i) {
        std::string name = Serde<std::string>::deserialize(stream, field);
        // A name that occurs twice in the stream keeps its last primvar.
        read[std::move(name)] = Serde<Primvar>::deserialize(stream, field);
    }
    // Entries read overwrite equal keys of the target; its other keys stay.
    for (auto &[name, primvar] : read) primvars[name] = std::move(primvar);
}

void Serde<std::map<float, TransformMatrix>>::serialize(IDataStream &stream,
                                                        const std::map<float, TransformMatrix> &transforms) {
    serde::WriteCount(stream, transforms.size());
    for (const auto &[time, transform] : transforms) {
        Serde<float>::serialize(stream, time);
        Serde<TransformMatrix>::serialize(stream, transform);
    }
}

void Serde<std::map<float, TransformMatrix>>::deserialize(IDataStream &stream,
                                                          std::map<float, TransformMatrix> &transforms,
                                                          const char *field) {
    const uint64_t count =
        serde::ReadCount(stream, sizeof(float) + sizeof(TransformMatrix), serde::kMaxRecordCount, field);
    std::map<float, TransformMatrix> read;
    for (uint64_t i = 0; i < count; ++i) {
        const uint64_t at = stream.readPosition();
        const float time = Serde<float>::deserialize(stream, field);
        // A NaN key would break the ordering the map relies on.
        if (time != time) serde::Fail("motion sample time is NaN", field, at);
        read[time] = Serde<TransformMatrix>::deserialize(stream, field);
    }
    // Merges by time: a sample at a time the target already has replaces it, and the target's
    // other samples stay.
    for (auto &[time, transform] : read) transforms[time] = transform;
}

} // namespace orvane

/*
 * Turns a quad-mesh Ptex file into one atlas of interleaved floats in which each face fills a
 * square cell. LoadPtexAtlas holds the file in memory, reads the header and refuses what it cannot
 * handle, then has PtexFile decode the finest level into Face buffers. ReadFaces walks the
 * sections with a running offset, so their order matters, and passes faces to ReadBlock or
 * ReadTiled, both of which unzip through Inflate. Resample then fills the cells. Reader only
 * borrows the file's bytes, and PtexFile only borrows the Reader, so both must outlive the
 * decoding.
 */
#include "pixkit/Ptex.h"

#include "Report.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>

namespace orvane::image {

namespace {

// The file layout (all integers little-endian): a 64-byte header, an
// extended header of its stated size, the zipped face-info table (20 bytes a
// face), the zipped constant values (one pixel a face), the level table (16
// bytes a level), then the levels, finest first: each a zipped table of face
// data headers (a 32-bit word a face: block size in bits 0-29, encoding in
// bits 30-31) followed by the faces' blocks in face order.
constexpr uint32_t kMagic = 0x78657450; // "Ptex"
constexpr size_t kHeaderBytes = 64;
constexpr size_t kFaceInfoBytes = 20;
constexpr size_t kLevelInfoBytes = 16;
constexpr uint32_t kMeshQuad = 1;
constexpr uint8_t kFaceConstant = 1;
// Deflate cannot expand data by more than about 1032 to 1: a block that
// claims more is damaged, and is refused before memory is set aside for it.
constexpr uint64_t kMaxInflateRatio = 1100;
// Decoded faces are held as floats until they are resampled: at most 1 GiB.
constexpr uint64_t kMaxDecodedFloats = uint64_t{1} << 28;
enum Encoding : uint32_t { kConstant = 0, kZipped = 1, kDiffZipped = 2, kTiled = 3 };

// Filled field by field from fixed offsets, never copied whole from the file, so the compiler's
// padding and the member order here do not affect parsing.
struct Header {
    uint32_t magic, version, meshType, dataType;
    int32_t alphaChannel;
    uint16_t channels, levels;
    uint32_t faces, extHeaderSize, faceInfoSize, constDataSize, levelInfoSize, minorVersion;
    uint64_t levelDataSize;
};

// Reads fixed-size little-endian fields from a byte range; any read past
// the end fails the reader instead of touching memory beyond it.
class Reader {
public:
    Reader(const uint8_t *data_, size_t size_) : data{data_}, size{size_} {}
    template <typename T>
    bool Read(size_t at, T &value) const {
        // Testing `at` first keeps `size - at` from wrapping. With 10 bytes and a 4-byte field at
        // 8, 4 > 2 fails and `value` stays as it was. The copy goes through memcpy because file
        // offsets need not be aligned for T.
        if (at > size || sizeof(T) > size - at) return false;
        std::memcpy(&value, data + at, sizeof(T));
        return true;
    }
    // Subtracts instead of adding `at + bytes`, which could overflow for sizes taken from the
    // file. An empty range that starts exactly at the end still fits.
    bool Fits(uint64_t at, uint64_t bytes) const { return at <= size && bytes <= size - at; }
    // Does no checking of its own: callers must first have established through Fits that the range
    // they will read lies in the file.
    const uint8_t *At(size_t at) const { return data + at; }

private:
    const uint8_t *data;
    size_t size;
};

// Succeeds only if the stream unzips to exactly `expected` bytes, so callers may index `dst` up to
// that size without further checks.
bool Inflate(const uint8_t *src, uint64_t srcBytes, std::vector<uint8_t> &dst, uint64_t expected) {
    // The 32-bit limit on `srcBytes` is tested first, which keeps the product within 64 bits. The
    // extra 64 gives tiny blocks some room: 10 source bytes may claim up to 11064.
    if (srcBytes > UINT32_MAX || expected > UINT32_MAX || expected > srcBytes * kMaxInflateRatio + 64) return false;
    dst.assign(static_cast<size_t>(expected), 0);
    // Goes in as the room available and comes back as the bytes written. A stream that is too
    // short still returns Z_OK, which is why the count is compared as well.
    uLongf produced = static_cast<uLongf>(expected);
    const int status = uncompress(dst.data(), &produced, src, static_cast<uLong>(srcBytes));
    return status == Z_OK && produced == expected;
}

float HalfToFloat(uint16_t h) {
    const uint32_t sign = (h >> 15) & 1u, exponent = (h >> 10) & 31u, mantissa = h & 1023u;
    float v;
    // Zero and subnormals have no hidden leading bit and count in steps of 2^-24. Normal values
    // add the 1024 bit: 0x3C00 has exponent 15 and mantissa 0, giving 1024 x 2^(15-25) = 1.
    if (exponent == 0) v = std::ldexp(static_cast<float>(mantissa), -24);
    else if (exponent == 31) v = mantissa ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity();
    else v = std::ldexp(static_cast<float>(mantissa | 1024u), static_cast<int>(exponent) - 25);
    return sign ? -v : v;
}

// Types 1 and 2 both take two bytes. LoadPtexAtlas refuses types above 3 before this is used, and
// Component's default case relies on that too.
uint32_t ComponentBytes(uint32_t dataType) { return dataType == 0 ? 1u : dataType == 3 ? 4u : 2u; }

// Integer types are scaled so that their largest value becomes 1.0; half and float values pass
// through unscaled and may lie outside [0, 1]. memcpy is used because `p` may be unaligned.
float Component(const uint8_t *p, uint32_t dataType) {
    switch (dataType) {
        case 0: return static_cast<float>(*p) / 255.0f;
        case 1: { uint16_t v; std::memcpy(&v, p, 2); return static_cast<float>(v) / 65535.0f; }
        case 2: { uint16_t v; std::memcpy(&v, p, 2); return HalfToFloat(v); }
        default: { float v; std::memcpy(&v, p, 4); return v; }
    }
}

// One face at full resolution as interleaved floats.
struct Face {
    // A constant face keeps this 1 x 1 size whatever resolution the file states for it; the stated
    // size goes into its PtexFaceCell.
    uint32_t width = 1, height = 1;
    std::vector<float> texels; // width x height x channels
};

// ReadFaces is the entry point for decoding. ReadBlock and ReadTiled expect a face whose width,
// height and texels it has already set.
class PtexFile {
public:
    PtexFile(const std::string &path_, const Reader &reader_, const Header &header_)
        : path{path_}, reader{reader_}, h{header_}, componentBytes{ComponentBytes(h.dataType)},
          pixelBytes{componentBytes * h.channels} {}

    bool Fail(const std::string &why) const { return detail::Fail("cannot load Ptex file '" + path + "': " + why); }

    // Planar (channel after channel) texels of `count` pixels into
    // interleaved floats; difference-coded integer data is summed first.
    void Decode(std::vector<uint8_t> &planar, uint32_t count, bool differences, float *out) const {
        // The sum wraps modulo 256 and runs on across channel boundaries, starting from zero once
        // per block: stored bytes 250, 10 become 250, 4. `planar` is changed in place. Half and
        // float data are not summed.
        if (differences && h.dataType == 0) {
            uint8_t prev = 0;
            for (uint8_t &b : planar) prev = b = static_cast<uint8_t>(b + prev);
        } else if (differences && h.dataType == 1) {
            uint16_t prev = 0;
            for (size_t i = 0; i + 1 < planar.size(); i += 2) {
                uint16_t v;
                std::memcpy(&v, &planar[i], 2);
                prev = v = static_cast<uint16_t>(v + prev);
                std::memcpy(&planar[i], &v, 2);
            }
        }
        // With 3 channels and 4 pixels, channel 1 of pixel 2 is planar component 1 x 4 + 2 = 6 and
        // goes to out[2 x 3 + 1] = out[7].
        for (uint32_t c = 0; c < h.channels; ++c)
            for (uint32_t i = 0; i < count; ++i)
                out[size_t{i} * h.channels + c] =
                    Component(&planar[(size_t{c} * count + i) * componentBytes], h.dataType);
    }

    // A block of `width` x `height` texels in encoding `encoding` at file
    // offset `at` spanning `bytes`, written into `face` at (x0, y0).
    bool ReadBlock(uint32_t encoding, uint64_t at, uint64_t bytes, uint32_t width, uint32_t height, uint32_t x0,
                   uint32_t y0, Face &face) const {
        if (!reader.Fits(at, bytes)) return Fail("face data runs past the end of the file");
        std::vector<float> block(size_t{width} * height * h.channels);
        // A constant block is stored unzipped as a single pixel, which is repeated over the whole
        // rectangle.
        if (encoding == kConstant) {
            if (bytes != pixelBytes) return Fail("a constant block is not one pixel");
            for (size_t i = 0; i < size_t{width} * height; ++i)
                for (uint32_t c = 0; c < h.channels; ++c)
                    block[i * h.channels + c] = Component(reader.At(at + size_t{c} * componentBytes), h.dataType);
        } else if (encoding == kZipped || encoding == kDiffZipped) {
            std::vector<uint8_t> planar;
            if (!Inflate(reader.At(at), bytes, planar, uint64_t{width} * height * pixelBytes))
                return Fail("a face's data does not unzip to its resolution");
            // The 32-bit product cannot overflow: both sides are at most 2^15, so it is at most
            // 2^30.
            Decode(planar, width * height, encoding == kDiffZipped, block.data());
        } else {
            // ReadFaces sends tiled faces to ReadTiled, so this encoding arrives here only from a
            // tile's own table entry.
            return Fail("a tile is itself tiled");
        }
        // Copied row by row because a tile's rows are not adjacent in a wider face. The rectangle
        // must lie inside the face; nothing here checks it.
        for (uint32_t y = 0; y < height; ++y)
            std::memcpy(&face.texels[((size_t{y0} + y) * face.width + x0) * h.channels],
                        &block[size_t{y} * width * h.channels], sizeof(float) * width * h.channels);
        return true;
    }

    // The block holds two log2 tile sides, a 4-byte table size, the zipped table of one word a
    // tile, then the tiles in row order.
    bool ReadTiled(uint64_t at, uint64_t bytes, Face &face) const {
        uint8_t tileLog[2];
        uint32_t tileHeaderSize = 0;
        // The test for 6 bytes also keeps `bytes - 6` below from wrapping.
        if (bytes < 6 || !reader.Fits(at, bytes) || !reader.Read(at, tileLog) || !reader.Read(at + 2, tileHeaderSize))
            return Fail("a tiled face's header runs past its block");
        if (tileLog[0] > 15 || tileLog[1] > 15) return Fail("a tile resolution is out of range");
        const uint32_t tw = 1u << tileLog[0], th = 1u << tileLog[1];
        // Keeps the tile counts from becoming zero. As all sides are powers of two, the divisions
        // are exact and the tiles cover the face: a 64 x 32 face in 16 x 16 tiles gives 4 x 2 = 8
        // tiles and a 32-byte table.
        if (tw > face.width || th > face.height) return Fail("tiles are larger than their face");
        const uint32_t tilesU = face.width / tw, tilesV = face.height / th, tiles = tilesU * tilesV;
        if (tileHeaderSize > bytes - 6) return Fail("a tile table runs past its block");
        std::vector<uint8_t> table;
        if (!Inflate(reader.At(at + 6), tileHeaderSize, table, uint64_t{tiles} * 4u))
            return Fail("a tile table does not unzip to its tile count");
        uint64_t next = at + 6 + tileHeaderSize;
        const uint64_t end = at + bytes;
        for (uint32_t t = 0; t < tiles; ++t) {
            uint32_t word;
            std::memcpy(&word, &table[size_t{t} * 4u], 4);
            const uint32_t size = word & 0x3FFFFFFFu;
            // `next` never passes `end`, so the subtraction cannot wrap.
            if (size > end - next) return Fail("a tile runs past its face's block");
            // In that 4 x 2 example, tile 5 lands at x = (5 % 4) x 16 = 16 and y = (5 / 4) x 16 =
            // 16.
            if (!ReadBlock(word >> 30, next, size, tw, th, (t % tilesU) * tw, (t / tilesU) * th, face)) return false;
            next += size;
        }
        return true;
    }

    bool ReadFaces(std::vector<Face> &faces, std::vector<PtexFaceCell> &cells) const {
        uint64_t at = kHeaderBytes;
        // Captures `at` by reference, so it checks from the current position. Call it before
        // reading a section or advancing past it.
        const auto section = [&](uint64_t bytes, const char *what) {
            if (!reader.Fits(at, bytes)) return Fail(std::string{what} + " runs past the end of the file");
            return true;
        };
        if (!section(h.extHeaderSize, "the extended header")) return false;
        at += h.extHeaderSize;
        std::vector<uint8_t> info, constants;
        if (!section(h.faceInfoSize, "the face table")) return false;
        if (!Inflate(reader.At(at), h.faceInfoSize, info, uint64_t{h.faces} * kFaceInfoBytes))
            return Fail("the face table does not unzip to " + std::to_string(h.faces) + " faces");
        at += h.faceInfoSize;
        if (!section(h.constDataSize, "the constant-value table")) return false;
        if (!Inflate(reader.At(at), h.constDataSize, constants, uint64_t{h.faces} * pixelBytes))
            return Fail("the constant-value table does not unzip to one pixel a face");
        at += h.constDataSize;
        if (h.levels == 0 || h.levelInfoSize < uint64_t{h.levels} * kLevelInfoBytes)
            return Fail("the level table is smaller than its " + std::to_string(h.levels) + " levels");
        if (!section(h.levelInfoSize, "the level table")) return false;
        uint64_t levelBytes = 0;
        uint32_t levelHeaderSize = 0, levelFaces = 0;
        // These reads cannot fail: the table has been checked to lie in the file and to hold at
        // least one 16-byte entry. The first entry describes the finest level, the one level
        // decoded here.
        reader.Read(at, levelBytes);
        reader.Read(at + 8, levelHeaderSize);
        reader.Read(at + 12, levelFaces);
        at += h.levelInfoSize;
        if (levelFaces != h.faces) return Fail("the finest level does not hold every face");
        if (!section(levelBytes, "the finest level")) return false;
        // Ensures that `next` starts no later than `end`, which the size check in the face loop
        // depends on.
        if (levelHeaderSize > levelBytes) return Fail("the finest level's header does not fit the level");
        std::vector<uint8_t> headers;
        if (!Inflate(reader.At(at), levelHeaderSize, headers, uint64_t{h.faces} * 4u))
            return Fail("the finest level's face headers do not unzip to one a face");
        uint64_t next = at + levelHeaderSize;
        const uint64_t end = at + levelBytes;

        // Sized only after the tables have unzipped to this many faces, so a false count is
        // refused before these allocations.
        faces.resize(h.faces);
        cells.resize(h.faces);
        uint64_t decoded = 0;
        for (uint32_t f = 0; f < h.faces; ++f) {
            const uint8_t *fi = &info[size_t{f} * kFaceInfoBytes];
            const uint8_t ulog = fi[0], vlog = fi[1], flags = fi[3];
            if (ulog > 15 || vlog > 15) return Fail("face " + std::to_string(f) + " has a resolution out of range");
            Face &face = faces[f];
            uint32_t word;
            std::memcpy(&word, &headers[size_t{f} * 4u], 4);
            const uint32_t size = word & 0x3FFFFFFFu, encoding = word >> 30;
            if (size > end - next) return Fail("face " + std::to_string(f) + " runs past the finest level");
            // Recorded for constant faces too, so their stated size still influences the atlas
            // cell size.
            cells[f].width = 1u << ulog;
            cells[f].height = 1u << vlog;
            if (flags & kFaceConstant) {
                // Constant faces: one texel from the constant table is the face.
                face.texels.resize(h.channels);
                for (uint32_t c = 0; c < h.channels; ++c)
                    face.texels[c] = Component(&constants[size_t{f} * pixelBytes + size_t{c} * componentBytes], h.dataType);
            } else {
                // Added up and checked before the face's memory is allocated. Four 4096 x 4096
                // faces with 4 channels, 2^26 floats each, exactly reach the limit.
                decoded += uint64_t{cells[f].width} * cells[f].height * h.channels;
                if (decoded > kMaxDecodedFloats) return Fail("the faces are too large to hold");
                face.width = cells[f].width;
                face.height = cells[f].height;
                face.texels.assign(size_t{face.width} * face.height * h.channels, 0.0f);
                const bool ok = encoding == kTiled ? ReadTiled(next, size, face)
                                                   : ReadBlock(encoding, next, size, face.width, face.height, 0, 0, face);
                if (!ok) return false;
            }
            // Constant faces advance too: their entry may state a size, and skipping it would
            // misplace the faces that follow.
            next += size;
        }
        return true;
    }

    const Header &Info() const { return h; }

private:
    std::string path;
    const Reader &reader;
    Header h;
    // Must stay declared after `h` and in this order, because members are initialised in
    // declaration order and each value is computed from earlier ones.
    uint32_t componentBytes, pixelBytes;
};

// Coordinates outside the face repeat its edge texels, so Resample may ask for neighbours at -1 or
// at the width.
float Texel(const Face &face, uint32_t channels, int x, int y, uint32_t c) {
    x = std::clamp(x, 0, static_cast<int>(face.width) - 1);
    y = std::clamp(y, 0, static_cast<int>(face.height) - 1);
    return face.texels[(static_cast<size_t>(y) * face.width + static_cast<size_t>(x)) * channels + c];
}

// The face at face coordinates (s, t) in [0, 1]^2.
float Resample(const Face &face, uint32_t channels, float s, float t, uint32_t c, bool nearest) {
    // Texel centres lie at half steps: in a face 4 wide, s = 0.125 gives x = 0, exactly texel 0,
    // and s = 0.25 gives 0.5, midway between texels 0 and 1.
    const float x = s * static_cast<float>(face.width) - 0.5f, y = t * static_cast<float>(face.height) - 0.5f;
    if (nearest) return Texel(face, channels, static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)), c);
    // floor rather than a cast, which rounds towards zero: x = -0.25 must give texel -1 with
    // weight 0.75 for its neighbour, not texel 0 with a negative weight.
    const float fx = std::floor(x), fy = std::floor(y);
    const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
    const float ax = x - fx, ay = y - fy;
    const float top = (1.0f - ax) * Texel(face, channels, x0, y0, c) + ax * Texel(face, channels, x0 + 1, y0, c);
    const float bottom =
        (1.0f - ax) * Texel(face, channels, x0, y0 + 1, c) + ax * Texel(face, channels, x0 + 1, y0 + 1, c);
    return (1.0f - ay) * top + ay * bottom;
}

} // namespace

bool LoadPtexAtlas(const std::string &path, PtexAtlasData &atlas, uint32_t mode) {
    // Cleared first and filled only at the very end, so a failed load leaves an empty atlas.
    atlas = PtexAtlasData{};
    std::ifstream in{path, std::ios::binary};
    if (!in) return detail::Fail("cannot open Ptex file '" + path + "'");
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>{in}, std::istreambuf_iterator<char>{}};
    const Reader reader{bytes.data(), bytes.size()};
    Header h{};
    bool ok = reader.Read(0, h.magic) && reader.Read(4, h.version) && reader.Read(8, h.meshType) &&
              reader.Read(12, h.dataType) && reader.Read(16, h.alphaChannel) && reader.Read(20, h.channels) &&
              reader.Read(22, h.levels) && reader.Read(24, h.faces) && reader.Read(28, h.extHeaderSize) &&
              reader.Read(32, h.faceInfoSize) && reader.Read(36, h.constDataSize) &&
              reader.Read(40, h.levelInfoSize) && reader.Read(44, h.minorVersion) && reader.Read(48, h.levelDataSize);
    const std::string name = "cannot load Ptex file '" + path + "': ";
    if (!ok || h.magic != kMagic) return detail::Fail(name + "not a Ptex file");
    if (h.version != 1) return detail::Fail(name + "format version " + std::to_string(h.version) + " is not 1");
    if (h.meshType != kMeshQuad) return detail::Fail(name + "only quad meshes are supported (this is a triangle mesh)");
    if (h.dataType > 3) return detail::Fail(name + "unknown data type " + std::to_string(h.dataType));
    if (h.channels == 0) return detail::Fail(name + "no channels");
    if (h.faces == 0) return detail::Fail(name + "no faces");
    // Every face takes at least a 3-texel cell: more faces than the largest
    // atlas holds cannot be placed.
    const uint64_t rows = (uint64_t{h.faces} + kPtexAtlasColumns - 1) / kPtexAtlasColumns;
    // Three channels gain a fourth for alpha, one and two stay as they are, and beyond four only
    // the first four are kept.
    const uint32_t outChannels = h.channels == 3 ? 4u : std::min<uint32_t>(h.channels, 4u);
    if (uint64_t{kPtexAtlasColumns} * 3u * rows * 3u * outChannels * 4u > kPtexAtlasMaxBytes)
        return detail::Fail(name + std::to_string(h.faces) + " faces do not fit an atlas");

    const PtexFile file{path, reader, h};
    std::vector<Face> faces;
    std::vector<PtexFaceCell> cells;
    // ReadFaces has already recorded the reason for its failure.
    if (!file.ReadFaces(faces, cells)) return false;

    uint32_t largest = 1;
    for (const PtexFaceCell &c : cells) largest = std::max({largest, c.width, c.height});
    // Two texels are added for a one-texel border on both sides: a largest side of 8 gives a cell
    // of 10, unless the width limit is lower.
    uint32_t cell = std::min(largest + 2u, kPtexAtlasMaxWidth / kPtexAtlasColumns);
    // The loop below shrinks the cell until the atlas fits its byte limit; the earlier check has
    // shown that a side of 3 does.
    const auto atlasBytes = [&](uint32_t side) {
        return uint64_t{kPtexAtlasColumns} * side * rows * side * outChannels * 4u;
    };
    while (cell > 3u && atlasBytes(cell) > kPtexAtlasMaxBytes) --cell;

    const uint32_t width = kPtexAtlasColumns * cell, height = static_cast<uint32_t>(rows) * cell;
    const uint32_t inner = cell - 2u;
    // The zeros remain in cells after the last face when the bottom row is not full.
    std::vector<float> texels(size_t{width} * height * outChannels, 0.0f);
    const bool nearest = mode == 0;
    for (uint32_t f = 0; f < h.faces; ++f) {
        const uint32_t x0 = (f % kPtexAtlasColumns) * cell, y0 = (f / kPtexAtlasColumns) * cell;
        // This is the cell's outer corner, so content begins one texel further in. The cell's
        // width and height remain the face's own resolution, not its size in the atlas.
        cells[f].x = x0;
        cells[f].y = y0;
        for (uint32_t j = 0; j < cell; ++j)
            for (uint32_t i = 0; i < cell; ++i) {
                // The border repeats the nearest content texel: clamp into the content.
                const uint32_t ci = std::clamp(i, 1u, inner) - 1u, cj = std::clamp(j, 1u, inner) - 1u;
                // With a cell of 10, `inner` is 8: columns 0 and 1 both sample s = 0.0625 and
                // column 9 samples 0.9375. A face 8 wide is then hit exactly at its texel centres,
                // while other sizes are stretched or shrunk to fill the content.
                const float s = (static_cast<float>(ci) + 0.5f) / static_cast<float>(inner);
                const float t = (static_cast<float>(cj) + 0.5f) / static_cast<float>(inner);
                float *out = &texels[((size_t{y0} + j) * width + x0 + i) * outChannels];
                for (uint32_t c = 0; c < std::min<uint32_t>(h.channels, 4u); ++c)
                    out[c] = Resample(faces[f], h.channels, s, t, c, nearest);
                if (h.channels == 3) out[3] = 1.0f;
            }
    }
    atlas.width = width;
    atlas.height = height;
    atlas.channels = outChannels;
    atlas.faceCount = h.faces;
    atlas.faces = std::move(cells);
    // Pixels are handed over as the raw bytes of the floats, `outChannels` to a texel.
    atlas.pixels.resize(texels.size() * sizeof(float));
    std::memcpy(atlas.pixels.data(), texels.data(), atlas.pixels.size());
    return detail::Succeed();
}

} // namespace orvane::image

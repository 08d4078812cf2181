#pragma once
// Writes small Ptex files for tests, in the layout the atlas loader reads:
// the header, an empty extended header, the zipped face table and constant
// values, one level table entry and the finest level (zipped face data
// headers, then each face constant, zipped, difference-zipped or tiled).
// Texel values are given as floats and stored in the file's data type.

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace orvane::test {

struct PtexTestFace {
    uint8_t ulog = 0, vlog = 0;
    bool constant = false;
    std::vector<float> texels; // interleaved; one pixel for a constant face
    int tileLog = -1;          // >= 0: stored tiled with square tiles of 2^tileLog
    bool differences = false;  // difference-zipped (integer data types)
};

class PtexTestWriter {
public:
    uint32_t meshType = 1; // 1 quads, 0 triangles
    uint32_t dataType = 3; // 0 uint8, 1 uint16, 2 half, 3 float
    uint16_t channels = 3;
    uint32_t version = 1;
    std::vector<PtexTestFace> faces;

    std::vector<uint8_t> Bytes() const {
        std::vector<uint8_t> info, constants, headers, data;
        for (const PtexTestFace &f : faces) {
            const uint8_t fi[20] = {f.ulog, f.vlog, 0, static_cast<uint8_t>(f.constant ? 1 : 0)};
            info.insert(info.end(), fi, fi + 20);
            const std::vector<uint8_t> first = Pixel(f.texels, 0);
            constants.insert(constants.end(), first.begin(), first.end());
            std::vector<uint8_t> block;
            uint32_t encoding = 0;
            if (f.constant) {
                block = first;
            } else if (f.tileLog >= 0) {
                encoding = 3;
                block = Tiled(f);
            } else {
                encoding = f.differences ? 2u : 1u;
                block = Zip(Planar(f.texels, 1u << f.ulog, 1u << f.vlog, 0, 0, 1u << f.ulog, 1u << f.vlog, f.differences));
            }
            Put(headers, static_cast<uint32_t>(block.size()) | (encoding << 30));
            data.insert(data.end(), block.begin(), block.end());
        }
        const std::vector<uint8_t> zInfo = Zip(info), zConst = Zip(constants), zHeaders = Zip(headers);
        std::vector<uint8_t> out;
        Put(out, 0x78657450u);
        Put(out, version);
        Put(out, meshType);
        Put(out, dataType);
        Put(out, -1);
        Put16(out, channels);
        Put16(out, 1); // levels
        Put(out, static_cast<uint32_t>(faces.size()));
        Put(out, 0u); // extended header
        Put(out, static_cast<uint32_t>(zInfo.size()));
        Put(out, static_cast<uint32_t>(zConst.size()));
        Put(out, 16u);
        Put(out, 0u);
        const uint64_t levelBytes = zHeaders.size() + data.size();
        Put64(out, levelBytes);
        Put(out, 0u);
        Put(out, 0u);
        for (const auto *part : {&zInfo, &zConst}) out.insert(out.end(), part->begin(), part->end());
        Put64(out, levelBytes);
        Put(out, static_cast<uint32_t>(zHeaders.size()));
        Put(out, static_cast<uint32_t>(faces.size()));
        out.insert(out.end(), zHeaders.begin(), zHeaders.end());
        out.insert(out.end(), data.begin(), data.end());
        return out;
    }

    // A path in the test temporary folder that no other test process uses
    // (CTest runs the cases of one program side by side).
    static std::string TempPath(const std::string &name) {
        return ::testing::TempDir() + "/" + std::to_string(::getpid()) + "_" + name;
    }

    static void Save(const std::string &path, const std::vector<uint8_t> &bytes) {
        std::ofstream{path, std::ios::binary}.write(reinterpret_cast<const char *>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
    }

private:
    static void Put(std::vector<uint8_t> &v, uint32_t x) { v.insert(v.end(), {uint8_t(x), uint8_t(x >> 8), uint8_t(x >> 16), uint8_t(x >> 24)}); }
    static void Put(std::vector<uint8_t> &v, int x) { Put(v, static_cast<uint32_t>(x)); }
    static void Put16(std::vector<uint8_t> &v, uint16_t x) { v.insert(v.end(), {uint8_t(x), uint8_t(x >> 8)}); }
    static void Put64(std::vector<uint8_t> &v, uint64_t x) {
        Put(v, static_cast<uint32_t>(x));
        Put(v, static_cast<uint32_t>(x >> 32));
    }

    static std::vector<uint8_t> Zip(const std::vector<uint8_t> &in) {
        uLongf size = compressBound(static_cast<uLong>(in.size()));
        std::vector<uint8_t> out(size);
        compress2(out.data(), &size, in.data(), static_cast<uLong>(in.size()), 6);
        out.resize(size);
        return out;
    }

    static uint16_t Half(float f) {
        // Normal numbers and zero only: enough for test values in [0, 1].
        if (f == 0.0f) return 0;
        int e;
        const float m = std::frexp(f, &e); // f = m 2^e, m in [0.5, 1)
        const auto mantissa = static_cast<uint32_t>(std::lround((m * 2.0f - 1.0f) * 1024.0f));
        return static_cast<uint16_t>(((e - 1 + 15) << 10) + mantissa);
    }

    void Component(std::vector<uint8_t> &v, float x) const {
        switch (dataType) {
            case 0: v.push_back(static_cast<uint8_t>(std::lround(x * 255.0f))); break;
            case 1: Put16(v, static_cast<uint16_t>(std::lround(x * 65535.0f))); break;
            case 2: Put16(v, Half(x)); break;
            default: { uint32_t b; std::memcpy(&b, &x, 4); Put(v, b); }
        }
    }

    std::vector<uint8_t> Pixel(const std::vector<float> &texels, size_t pixel) const {
        std::vector<uint8_t> v;
        for (uint32_t c = 0; c < channels; ++c) Component(v, texels[pixel * channels + c]);
        return v;
    }

    // A w x h block at (x0, y0) of a face `faceWidth` wide, channel after channel.
    std::vector<uint8_t> Planar(const std::vector<float> &texels, uint32_t faceWidth, uint32_t, uint32_t x0,
                                uint32_t y0, uint32_t w, uint32_t h, bool differences) const {
        std::vector<uint8_t> v;
        for (uint32_t c = 0; c < channels; ++c)
            for (uint32_t y = 0; y < h; ++y)
                for (uint32_t x = 0; x < w; ++x)
                    Component(v, texels[((size_t{y0} + y) * faceWidth + x0 + x) * channels + c]);
        if (differences && dataType == 0) {
            uint8_t prev = 0;
            for (uint8_t &b : v) {
                const uint8_t now = b;
                b = static_cast<uint8_t>(now - prev);
                prev = now;
            }
        } else if (differences && dataType == 1) {
            uint16_t prev = 0;
            for (size_t i = 0; i + 1 < v.size(); i += 2) {
                uint16_t now;
                std::memcpy(&now, &v[i], 2);
                const uint16_t d = static_cast<uint16_t>(now - prev);
                std::memcpy(&v[i], &d, 2);
                prev = now;
            }
        }
        return v;
    }

    std::vector<uint8_t> Tiled(const PtexTestFace &f) const {
        const uint32_t w = 1u << f.ulog, h = 1u << f.vlog, t = 1u << f.tileLog;
        std::vector<uint8_t> tileHeaders, tiles;
        for (uint32_t ty = 0; ty < h / t; ++ty)
            for (uint32_t tx = 0; tx < w / t; ++tx) {
                const std::vector<uint8_t> z = Zip(Planar(f.texels, w, h, tx * t, ty * t, t, t, false));
                Put(tileHeaders, static_cast<uint32_t>(z.size()) | (1u << 30));
                tiles.insert(tiles.end(), z.begin(), z.end());
            }
        const std::vector<uint8_t> zHeaders = Zip(tileHeaders);
        std::vector<uint8_t> block{static_cast<uint8_t>(f.tileLog), static_cast<uint8_t>(f.tileLog)};
        Put(block, static_cast<uint32_t>(zHeaders.size()));
        block.insert(block.end(), zHeaders.begin(), zHeaders.end());
        block.insert(block.end(), tiles.begin(), tiles.end());
        return block;
    }
};

} // namespace orvane::test

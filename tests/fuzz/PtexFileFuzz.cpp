// Ptex files as a texture load reads them (pixkit's own reader), in both
// resampling modes: a file is read whole or refused with its reason and an
// empty atlas. An accepted atlas holds as many floats as its size says, a
// cell per face inside the atlas, and the file's channel count (three become
// four).
#include "fuzz/FuzzTarget.h"

#include <pixkit/Error.h>
#include <pixkit/Ptex.h>

namespace orvane::fuzz {

bool FuzzOne(const uint8_t *data, size_t size) {
    static const bool quiet = (image::SetErrorHandler([](const char *) {}), true);
    (void)quiet;
    const std::string path = WriteInputFile("texture.ptx", data, size);
    bool accepted = false;
    for (uint32_t mode : {0u, 2u}) {
        image::PtexAtlasData atlas;
        if (!image::LoadPtexAtlas(path, atlas, mode)) {
            FUZZ_CHECK(!image::LastError().empty());
            FUZZ_CHECK(atlas.pixels.empty() && atlas.faces.empty() && atlas.width == 0 && atlas.height == 0);
            FUZZ_CHECK(!accepted); // the mode never decides whether a file reads
            continue;
        }
        FUZZ_CHECK(mode == 0u || accepted);
        accepted = true;
        FUZZ_CHECK(atlas.channels >= 1 && atlas.channels <= 4 && atlas.channels != 3);
        FUZZ_CHECK(atlas.width > 0 && atlas.width <= image::kPtexAtlasMaxWidth && atlas.height > 0);
        FUZZ_CHECK(atlas.pixels.size() == uint64_t{atlas.width} * atlas.height * atlas.channels * 4);
        FUZZ_CHECK(atlas.pixels.size() <= image::kPtexAtlasMaxBytes);
        FUZZ_CHECK(atlas.faces.size() == atlas.faceCount && atlas.faceCount > 0);
        const uint32_t cell = atlas.width / image::kPtexAtlasColumns;
        for (const image::PtexFaceCell &face : atlas.faces) {
            FUZZ_CHECK(uint64_t{face.x} + cell <= atlas.width && uint64_t{face.y} + cell <= atlas.height);
            FUZZ_CHECK(face.width > 0 && face.height > 0);
        }
    }
    return accepted;
}

} // namespace orvane::fuzz

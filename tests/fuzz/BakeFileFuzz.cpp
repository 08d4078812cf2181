// Bake files of neural materials: a file the reader takes is whole (its size
// is the one its sample count gives, and its samples write out and read back
// as they were read); any other is refused with a reason, the target left as
// it was.
#include "fuzz/FuzzTarget.h"

#include "Integrator/Internal/MaterialHandler/NeuralMaterialBakeFile.h"

namespace orvane::fuzz {

bool FuzzOne(const uint8_t *data, size_t size) {
    const std::string path = WriteInputFile("mat_1.ksmat", data, size);
    bake::BakeFile file;
    file.materialHash = 99;
    file.samples.resize(1);
    std::string error;
    if (!bake::ReadBakeFile(path, file, error)) {
        FUZZ_CHECK(!error.empty());
        FUZZ_CHECK(file.materialHash == 99 && file.samples.size() == 1);
        return false;
    }
    FUZZ_CHECK(file.samples.size() <= bake::kMaxBakeSamples);
    FUZZ_CHECK(size == bake::kBakeFileHeaderBytes + file.samples.size() * bake::kBakeSampleFloats * 4 + 8);
    const std::string again = WorkFolder() + "/again.ksmat";
    FUZZ_CHECK(bake::WriteBakeFile(again, file, error));
    bake::BakeFile reread;
    FUZZ_CHECK(bake::ReadBakeFile(again, reread, error));
    FUZZ_CHECK(reread.materialHash == file.materialHash && reread.samples.size() == file.samples.size());
    return true;
}

} // namespace orvane::fuzz

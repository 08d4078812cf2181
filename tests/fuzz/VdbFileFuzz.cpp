// VDB files as the Maya plug-in's converter (nanoconv) turns them into
// NanoVDB files: any file converts without a crash; every grid it reports
// written is a NanoVDB file that the renderer's loader reads as a float or
// vector grid with a box, and no temporary file stays behind. Accepted: at
// least one grid was converted.
#include "fuzz/FuzzTarget.h"

#include "nanoconv/FileConversion.h"

#include <pixkit/Error.h>
#include <pixkit/NanoVDB.h>

#include <filesystem>
#include <sstream>

namespace orvane::fuzz {

bool FuzzOne(const uint8_t *data, size_t size) {
    namespace fs = std::filesystem;
    static const bool quiet = (image::SetErrorHandler([](const char *) {}), true);
    (void)quiet;
    const std::string path = WriteInputFile("volume.vdb", data, size);
    const fs::path out = fs::path(WorkFolder()) / "grids";
    fs::remove_all(out);
    fs::create_directories(out);

    std::ostringstream messages;
    const int written = vdb::ConvertFile(path, (out / "volume").string(), messages);
    FUZZ_CHECK(written >= 0);
    int found = 0;
    for (const fs::directory_entry &entry : fs::directory_iterator(out)) {
        const std::string name = entry.path().filename().string();
        FUZZ_CHECK(name.starts_with("volume.") && name.ends_with(".nanovdb"));
        ++found;
        image::RawNanoVDBData grid;
        FUZZ_CHECK(image::LoadNanoVDB(entry.path().string(), grid));
        FUZZ_CHECK(grid.gridType == image::NANOVDB_GRID_FLOAT || grid.gridType == image::NANOVDB_GRID_VEC3F);
        FUZZ_CHECK(!grid.buffer.empty());
    }
    FUZZ_CHECK(found == written);
    return written > 0;
}

} // namespace orvane::fuzz
